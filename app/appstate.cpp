/*
 * Builds the objects that translation depends on, wires them together and lets the model file be
 * swapped while the program runs. The constructor creates the settings first and the rest after
 * them, because later objects take references or callbacks into earlier ones. ModelStatus stands
 * between the screens and the current PlamoModel, so listeners stay connected when the model
 * object is replaced. The model file's path and size reach the engine's worker thread through one
 * mutex-guarded record, which place() writes and the engine's modelFile callback reads.
 */
#include "app/appstate.h"

#include <QDebug>
#include <QFileInfo>

#include "app/modelfilecheck.h"
#include "app/systemlang.h"

namespace quillara {

ModelStatus::ModelStatus(PlamoModel* model, QObject* parent, std::function<QString(const QString&)> useFile)
    : QObject(parent), m_useFile(std::move(useFile)) {
    follow(model);
}

// The old model must still be alive here, since its signals are disconnected first. A null model
// leaves the last reported state standing without a signal; otherwise the new model's state is
// taken at once, as stateChanged tells only of later changes.
void ModelStatus::follow(PlamoModel* model) {
    if (m_model) m_model->disconnect(this);
    m_model = model;
    if (!m_model) return;
    connect(m_model, &PlamoModel::stateChanged, this, [this](PlamoModelState s) {
        if (!m_forced) take(s);
    });
    if (!m_forced) take(m_model->state());
}

// Emits only when something differs, and compares the failure details as well: two equal failed
// states, the first with HTTP status 503 and the second with 404, still give two signals. Outside
// failed both details are reset, so no old cause outlives its failure.
void ModelStatus::take(PlamoModelState s) {
    const PlamoFailure failure =
        s.status == PlamoStatus::failed ? m_model->lastFailure() : PlamoFailure::none;
    const int status = s.status == PlamoStatus::failed ? m_model->lastHttpStatus() : 0;
    if (s == m_state && failure == m_failure && status == m_httpStatus) return;
    m_state = s;
    m_failure = failure;
    m_httpStatus = status;
    emit changed(m_state);
}

void ModelStatus::download() {
    if (m_model && !m_forced) m_model->download();
}

void ModelStatus::cancel() {
    if (m_model && !m_forced) m_model->cancel();
}

QString ModelStatus::useFile(const QString& path) {
    return canUseFile() ? m_useFile(path) : QStringLiteral("a model file cannot be chosen here");
}

// Nothing clears m_forced again, so from here on the model's signals, download(), cancel() and the
// choice of a file have no effect.
void ModelStatus::force(PlamoModelState state, PlamoFailure failure, int httpStatus) {
    m_forced = true;
    if (state.status != PlamoStatus::failed) failure = PlamoFailure::none, httpStatus = 0;
    if (state == m_state && failure == m_failure && httpStatus == m_httpStatus) return;
    m_state = state;
    m_failure = failure;
    m_httpStatus = httpStatus;
    emit changed(m_state);
}

AppState::AppState(AppStateOptions options, QObject* parent) : QObject(parent) {
    m_prefs = std::make_unique<Prefs>(options.settingsFile);
    const QString system = options.systemLang.isEmpty() ? systemLangFromQt() : options.systemLang;
    m_myLang =
        std::make_unique<LangPref>(*m_prefs, QString::fromLatin1(kPrefMyLang), [system] { return system; });
    m_partnerLang = std::make_unique<LangPref>(*m_prefs, QString::fromLatin1(kPrefPartnerLang), [system] {
        const auto p = defaultPartnerLang(system.toStdU16String());
        return QString::fromStdU16String(p);
    });
    // Kept as the program gave them, so that useModelFile() starts from these and not from a file
    // chosen earlier.
    m_modelOptions = options.model;
    PlamoModelOptions model = options.model;
    // A model file the user chose earlier, unless the program was given one.
    if (model.modelFile.isEmpty()) {
        if (const auto chosen = m_prefs->value(QString::fromLatin1(kPrefModelFile))) {
            const QFileInfo file(chosen->toString());
            if (file.isFile()) {
                model.modelFile = file.absoluteFilePath();
                model.bytes = file.size();
                model.userFile = true;
            } else {
                qWarning().noquote() << "[plamo] the model file chosen earlier is not there:"
                                     << chosen->toString() << "- using the downloaded model";
            }
        }
    }
    m_plamoModel = std::make_unique<PlamoModel>(model);
    place(m_plamoModel->modelFile(), model.userFile ? 0 : m_plamoModel->expectedBytes());
    m_model = std::make_unique<ModelStatus>(m_plamoModel.get(), nullptr,
                                            [this](const QString& path) { return useModelFile(path); });
    PlamoEngine::Options engine = std::move(options.engine);
    // The default callback shares ownership of the record instead of holding this, so the record
    // stays valid for as long as the engine keeps the callback.
    if (!engine.modelFile) {
        // What is wrong with a file in the model's place is written to the debug output before it
        // is loaded; one that is not a regular file never reaches the loader (a FIFO would hang
        // it): the engine then answers "no_model".
        engine.modelFile = [place = m_place]() -> std::u16string {
            QString file;
            qint64 bytes = 0;
            {
                // The lock covers just the copy, so the file check below does not hold up a
                // place() call on another thread.
                std::lock_guard lock(place->mutex);
                file = place->file;
                bytes = place->bytes;
            }
            const QString problem = plamoModelFileProblem(file, bytes);
            if (problem.isEmpty()) return file.toStdU16String();
            qWarning().noquote() << "[plamo] the model file" << file << "cannot be used:" << problem;
            const QFileInfo info(file);
            return info.exists() && !info.isFile() ? std::u16string() : file.toStdU16String();
        };
    }
    if (!engine.modelProblem) {
        engine.modelProblem = [](const std::u16string& path) {
            return plamoModelFileProblem(QString::fromStdU16String(path)).toStdString();
        };
    }
    m_engine = std::make_unique<PlamoEngine>(std::move(engine));
    m_bridge = std::make_unique<TranslationBridge>(*m_engine);
    History::Options history;
    history.file = options.historyFile;
    if (history.file.isEmpty() && !options.settingsFile.isEmpty())
        history.file = QFileInfo(options.settingsFile).absolutePath() + QLatin1Char('/') +
                       QLatin1String(kHistoryFileName);
    history.modelFile = [model = m_plamoModel.get()] { return model->modelFile(); };
    m_history = std::make_unique<History>(*m_prefs, std::move(history));
    m_bridge->setHistory(m_history.get());
    m_names = std::make_unique<Names>(*m_prefs, [this](std::vector<NameEntry> entries) {
        m_bridge->setTranslateNames(PlamoNames(entries.begin(), entries.end()));
    });
    // Both stored codes have arrived once the partner's has (the reads finish in order). A pair of
    // one language twice translates nothing: the partner falls back to its default, or to the
    // other of Korean and Japanese when that default is the user's own language too.
    connect(m_partnerLang.get(), &LangPref::loaded, this, [this, system] {
        const QString mine = m_myLang->code();
        if (m_partnerLang->code() != mine) return;
        QString partner = QString::fromStdU16String(defaultPartnerLang(system.toStdU16String()));
        if (partner == mine) partner = QString::fromStdU16String(defaultPartnerLang(mine.toStdU16String()));
        m_partnerLang->setUnstored(partner);
    });
    // The handler has to be connected before these calls, and the user's own code is read first
    // because the handler compares against it.
    m_myLang->load();
    m_partnerLang->load();
}

// m_history is declared after m_bridge and so is destroyed before it; the bridge has to drop its
// plain pointer first.
AppState::~AppState() {
    if (m_bridge) m_bridge->setHistory(nullptr);
}

void AppState::place(const QString& file, qint64 bytes) {
    std::lock_guard lock(m_place->mutex);
    m_place->file = file;
    m_place->bytes = bytes;
}

QString AppState::useModelFile(const QString& path) {
    const PlamoStatus status = m_plamoModel->state().status;
    if (status == PlamoStatus::downloading || status == PlamoStatus::verifying)
        return QStringLiteral("the model is being downloaded");
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    QString problem = plamoModelFileProblem(file);
    if (problem.isEmpty() && !info.isFile()) problem = QStringLiteral("it does not exist");
    if (!problem.isEmpty()) {
        qWarning().noquote() << "[plamo] the chosen model file" << file << "cannot be used:" << problem;
        return problem;
    }
    PlamoModelOptions options = m_modelOptions;
    options.modelFile = file;
    options.bytes = info.size();
    options.userFile = true;
    // The order matters: the status must leave the old model before the assignment to m_plamoModel
    // destroys it, and the path goes into the settings only after the switch. The checks that can
    // refuse a file come earlier, so a refusal leaves the current model in use.
    auto next = std::make_unique<PlamoModel>(options);
    place(file, 0);
    m_model->follow(next.get());
    m_plamoModel = std::move(next);
    m_prefs->write(QString::fromLatin1(kPrefModelFile), file);
    qDebug().noquote() << "[plamo] using the model file" << file;
    return {};
}

}  // namespace quillara
