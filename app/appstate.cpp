#include "app/appstate.h"

#include <QDebug>
#include <QFileInfo>

#include "app/systemlang.h"

namespace quillara {

ModelStatus::ModelStatus(PlamoModel* model, QObject* parent) : QObject(parent), m_model(model) {
    if (!m_model) return;
    m_state = m_model->state();
    connect(m_model, &PlamoModel::stateChanged, this, [this](PlamoModelState s) {
        if (m_forced || s == m_state) return;
        m_state = s;
        emit changed(m_state);
    });
}

void ModelStatus::download() {
    if (m_model && !m_forced) m_model->download();
}

void ModelStatus::cancel() {
    if (m_model && !m_forced) m_model->cancel();
}

void ModelStatus::force(PlamoModelState state) {
    m_forced = true;
    if (state == m_state) return;
    m_state = state;
    emit changed(m_state);
}

AppState::AppState(AppStateOptions options, QObject* parent) : QObject(parent) {
    m_prefs = std::make_unique<Prefs>(options.settingsFile);
    const QString system = options.systemLang.isEmpty() ? systemLangFromQt() : options.systemLang;
    m_myLang = std::make_unique<LangPref>(*m_prefs, QString::fromLatin1(kPrefMyLang), [system] { return system; });
    m_partnerLang = std::make_unique<LangPref>(*m_prefs, QString::fromLatin1(kPrefPartnerLang), [system] {
        const auto p = defaultPartnerLang(system.toStdU16String());
        return QString::fromStdU16String(p);
    });
    m_plamoModel = std::make_unique<PlamoModel>(options.model);
    m_model = std::make_unique<ModelStatus>(m_plamoModel.get());
    PlamoEngine::Options engine = std::move(options.engine);
    if (!engine.modelFile) {
        // What is wrong with a file in the model's place is written to the debug output before it
        // is loaded; one that is not a regular file never reaches the loader (a FIFO would hang
        // it): the engine then answers "no_model".
        const QString file = m_plamoModel->modelFile();
        const qint64 bytes = m_plamoModel->expectedBytes();
        engine.modelFile = [file, bytes]() -> std::u16string {
            const QString problem = plamoModelFileProblem(file, bytes);
            if (problem.isEmpty()) return file.toStdU16String();
            qWarning().noquote() << "[plamo] the model file" << file << "cannot be used:" << problem;
            const QFileInfo info(file);
            return info.exists() && !info.isFile() ? std::u16string() : file.toStdU16String();
        };
    }
    m_engine = std::make_unique<PlamoEngine>(std::move(engine));
    m_bridge = std::make_unique<TranslationBridge>(*m_engine);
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
    m_myLang->load();
    m_partnerLang->load();
}

AppState::~AppState() = default;

}  // namespace quillara
