// Engine set-ups shared by the app tests: over the stand-in inference library (standin.cpp), or
// over lexcore and llama.cpp with a copy of the synthetic model.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "engine/plamo/engineservice.h"

namespace quillara::testing {

// The engine's tables as empty files, so the texts reach the stand-in library as they were typed.
inline std::optional<std::string> emptyTables(const std::string& name) {
    if (name == "assets/plamo/glossary.tsv" || name == "assets/plamo/glossary_ko_ja.tsv") return "# none\n";
    if (name == "assets/plamo/ko_slang_norm.tsv") return "";
    return std::nullopt;
}

// Writes a one-byte model file at `path`: enough for the model to count as present and for the
// stand-in, which never reads it, to "load" it.
inline void writeStandInModel(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Options of an engine over the stand-in library with a one-byte model file at `modelFile`.
inline PlamoEngine::Options standInEngine(const QString& modelFile) {
    writeStandInModel(modelFile);
    PlamoEngine::Options o;
    o.modelFile = [path = modelFile.toStdU16String()] { return path; };
    o.library = QStringLiteral("quillara_standin");
    o.readAsset = emptyTables;
    return o;
}

#ifdef QUILLARA_TEST_MODEL
// Options of an engine over lexcore with a copy of the synthetic model at `modelFile` (which the
// test may remove); the model unloads after 100 ms without work.
inline PlamoEngine::Options lexcoreEngine(const QString& modelFile) {
    EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLARA_TEST_MODEL), modelFile)) << modelFile.toStdString();
    PlamoEngine::Options o;
    o.modelFile = [modelFile] { return modelFile.toStdU16String(); };
    o.idle = std::chrono::milliseconds(100);
    return o;
}
#endif

}  // namespace quillara::testing
