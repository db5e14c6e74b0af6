// The application's state container, one for the process: the two language holders, the model
// state the screens watch, the names list, and the engine and bridge every translation goes
// through. The screens read it; the program builds it once at start.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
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
    explicit ModelStatus(PlamoModel* model, QObject* parent = nullptr);

    PlamoModelState state() const { return m_state; }
    bool ready() const { return m_state.status == PlamoStatus::ready; }
    PlamoModel* model() const { return m_model; }
    // Starts or resumes the download; stops a running one (the kept part allows a resume).
    void download();
    void cancel();
    // From now on reports `state` and ignores the model.
    void force(PlamoModelState state);

signals:
    void changed(quillara::PlamoModelState state);

private:
    PlamoModel* m_model;
    PlamoModelState m_state;
    bool m_forced = false;
};

struct AppStateOptions {
    QString settingsFile;           // empty: the user's store
    QString systemLang;             // empty: from the system's preferred locales
    PlamoModelOptions model;
    PlamoEngine::Options engine;    // modelFile empty: the model's file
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

private:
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
