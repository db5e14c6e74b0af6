#include "app/prefs.h"

#include <QDir>
#include <QLocale>
#include <QTimer>

#include "app/languages.h"
#include "app/qtext.h"
#include "app/systemlang.h"

namespace quillara {

namespace {

std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
    const QString dir = qEnvironmentVariable(kConfigDirEnv);
    if (!dir.isEmpty())
        return std::make_unique<QSettings>(QDir(dir).filePath(QStringLiteral("Quillara.conf")), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillara"),
                                       QStringLiteral("Quillara"));
}

}  // namespace

Prefs::Prefs(QString file, QObject* parent) : QObject(parent), m_settings(openSettings(file)) {}

void Prefs::read(const QString& key, std::function<void(std::optional<QVariant>)> done) {
    QTimer::singleShot(0, this, [this, key, done = std::move(done)] { done(value(key)); });
}

std::optional<QVariant> Prefs::value(const QString& key) const {
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key);
}

void Prefs::remove(const QString& key) {
    QTimer::singleShot(0, this, [this, key] {
        m_settings->remove(key);
        m_settings->sync();
    });
}

void Prefs::write(const QString& key, QVariant value) {
    QTimer::singleShot(0, this, [this, key, value = std::move(value)] {
        m_settings->setValue(key, value);
        m_settings->sync();
    });
}

void Prefs::sync() { m_settings->sync(); }

LangPref::LangPref(Prefs& prefs, QString key, std::function<QString()> defaultCode, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_key(std::move(key)), m_code(defaultCode()) {}

void LangPref::set(const QString& code) {
    if (code != m_code) {
        m_code = code;
        emit changed(m_code);
    }
    m_prefs.write(m_key, code);
}

void LangPref::load() {
    if (m_loadStarted) return;
    m_loadStarted = true;
    m_prefs.read(m_key, [this](std::optional<QVariant> stored) {
        if (!stored || stored->typeId() != QMetaType::QString) return;
        const QString code = stored->toString();
        if (!isLangCode(code) || code == m_code) return;
        m_code = code;
        emit changed(m_code);
    });
}

const QStringList& weakLangs() {
    static const QStringList list = {"ml", "ka", "sl", "te", "lt", "eu", "he", "ta", "fa", "sr", "ar"};
    return list;
}

bool isWeakLang(const QString& code) { return weakLangs().contains(code); }

bool isLangCode(const QString& code) {
    return langByCode(u16view(code)) != nullptr;
}

QStringList langs() {
    QStringList out;
    for (const auto& code : langCodes()) out << toQString(code);
    return out;
}

QString systemLangFromQt() {
    std::vector<std::string> locales;
    for (const QString& name : QLocale::system().uiLanguages()) locales.push_back(name.toStdString());
    return toQString(systemLang(locales));
}

}  // namespace quillara
