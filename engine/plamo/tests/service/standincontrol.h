// Test helpers around the stand-in inference library (standin.cpp): its control functions, reached
// through the same loaded library the engine uses, and a wait on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <string>

namespace quillara::testing {

// The stand-in's control functions, from the same library the engine loads.
struct StandIn {
    QLibrary lib;
    StandIn() {
        lib.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/libquillara_standin.so"));
        if (!lib.load()) ADD_FAILURE() << lib.errorString().toStdString();
        call("standin_reset");
    }
    void call(const char* name) { reinterpret_cast<void (*)()>(lib.resolve(name))(); }
    void call(const char* name, int v) { reinterpret_cast<void (*)(int)>(lib.resolve(name))(v); }
    void script(const char* out) {
        reinterpret_cast<void (*)(const char*)>(lib.resolve("standin_script"))(out);
    }
    std::string read(const char* name) {
        char* p = reinterpret_cast<char* (*)()>(lib.resolve(name))();
        std::string s(p);
        reinterpret_cast<void (*)(void*)>(lib.resolve("lxc_free"))(p);
        return s;
    }
    int value(const char* name) { return reinterpret_cast<int (*)()>(lib.resolve(name))(); }
    std::string calls() { return read("standin_calls"); }
    std::string prompts() { return read("standin_prompts"); }
};

// Waits on the event loop until `done` holds (at most a few seconds).
template <typename F>
bool waitFor(F done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace quillara::testing
