// The application's state container, one for the process: the two language holders, the model
// state the screens watch, the names list, and the engine and bridge every translation goes
// through. The screens read it; the program builds it once at start.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/bridge.h"
#include "app/history.h"
#include "app/names.h"
#include "app/plamomodel.h"
#include "app/prefs.h"

namespace quillara {

// The model state as the screens see it: it follows a `PlamoModel`, or holds a fixed state that
// the program's development switch sets (so that every state can be shown without a download).
class ModelStatus : public QObject {
    Q_OBJECT

public:
    // `useFile` takes a model file the user chose (see useFile()); none: the choice is not offered.
    explicit ModelStatus(PlamoModel* model, QObject* parent = nullptr,
                         std::function<QString(const QString&)> useFile = {});

    PlamoModelState state() const { return m_state; }
    bool ready() const { return m_state.status == PlamoStatus::ready; }
    PlamoModel* model() const { return m_model; }
    // What ended the last failed download, and the server's status when it refused it.
    PlamoFailure failure() const { return m_failure; }
    int httpStatus() const { return m_httpStatus; }
    // Whether the file in the model's place is complete but no download verified it (the state is
    // then absent, and download() checks it).
    bool unverifiedFile() const { return m_model && !m_forced && m_model->unverifiedFile(); }
    // Starts or resumes the download; stops a running one (the kept part allows a resume).
    void download();
    void cancel();
    // Whether a model file on this computer can be chosen in place of the download.
    bool canUseFile() const { return bool(m_useFile) && !m_forced; }
    // Uses the model file at `path` when it passes the check as a GGUF model (the state then
    // follows that file); returns what is wrong with it, or empty.
    QString useFile(const QString& path);
    // Follows `model` from now on (the one given before may be destroyed after this returns).
    void follow(PlamoModel* model);
    // From now on reports `state` (and, when failed, `failure`) and ignores the model.
    void force(PlamoModelState state, PlamoFailure failure = PlamoFailure::connection, int httpStatus = 0);

signals:
    void changed(quillara::PlamoModelState state);

private:
    void take(PlamoModelState state);

    PlamoModel* m_model = nullptr;
    PlamoModelState m_state;
    PlamoFailure m_failure = PlamoFailure::none;
    int m_httpStatus = 0;
    bool m_forced = false;
    std::function<QString(const QString&)> m_useFile;
};

struct AppStateOptions {
    QString settingsFile;  // empty: the user's store
    QString systemLang;    // empty: from the system's preferred locales
    PlamoModelOptions model;
    PlamoEngine::Options engine;  // modelFile empty: the model's file
    // Empty: history.db in the data folder, or beside `settingsFile` when that is given (so that a
    // state made on a throw-away settings file keeps its history there too).
    QString historyFile;
};

class AppState : public QObject {
    Q_OBJECT

public:
    explicit AppState(AppStateOptions options = {}, QObject* parent = nullptr);
    ~AppState() override;

    Prefs& prefs() { return *m_prefs; }
    LangPref& myLang() { return *m_myLang; }
    LangPref& partnerLang() { return *m_partnerLang; }
    PlamoModel& plamoModel() { return *m_plamoModel; }
    ModelStatus& model() { return *m_model; }
    Names& names() { return *m_names; }
    PlamoEngine& engine() { return *m_engine; }
    TranslationBridge& bridge() { return *m_bridge; }
    History& history() { return *m_history; }

    // Uses the model file at `path` in place of the downloaded one when it passes the check as a
    // GGUF model, and keeps its path in the settings for the next start. Returns what is wrong
    // with it, or empty. Refused while a download runs.
    QString useModelFile(const QString& path);

private:
    // The model file the engine loads; read on the engine's worker thread.
    struct ModelPlace {
        std::mutex mutex;
        QString file;
        qint64 bytes = 0;  // the size it must have, 0 for a file the user chose
    };
    void place(const QString& file, qint64 bytes);

    PlamoModelOptions m_modelOptions;
    std::shared_ptr<ModelPlace> m_place = std::make_shared<ModelPlace>();
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<LangPref> m_myLang;
    std::unique_ptr<LangPref> m_partnerLang;
    std::unique_ptr<PlamoModel> m_plamoModel;
    std::unique_ptr<ModelStatus> m_model;
    std::unique_ptr<PlamoEngine> m_engine;
    std::unique_ptr<TranslationBridge> m_bridge;
    std::unique_ptr<History> m_history;
    std::unique_ptr<Names> m_names;
};

}  // namespace quillara
