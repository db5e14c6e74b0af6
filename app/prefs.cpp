/*
 * Keeps key-value settings in QSettings, or in memory when the settings path names something other
 * than a regular file, and builds the language choices on top. Writes and removals run from the
 * event loop, sync to the store and then check the outcome, announcing a failure through one
 * process-wide PrefsProblems object. A LangPref starts from its default, adopts a valid stored
 * code once loaded, and sends later choices back through Prefs.
 */
#include "app/prefs.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

#include "app/languages.h"
#include "app/qtext.h"
#include "app/system.h"
#include "app/systemlang.h"

namespace quillara {

namespace {

// The settings file, or empty for the platform's own store when it keeps no file (the registry).
QString settingsPath(const QString& file) {
    // An explicit file wins over the environment variable, which wins over the native store.
    if (!file.isEmpty()) return file;
    const QString dir = qEnvironmentVariable(kConfigDirEnv);
    if (!dir.isEmpty()) return QDir(dir).filePath(QStringLiteral("Quillara.conf"));
    return system::nativeSettingsFile();
}

}  // namespace

PrefsProblems& PrefsProblems::instance() {
    static PrefsProblems problems;
    return problems;
}

Prefs::Prefs(QString file, QObject* parent) : QObject(parent) {
    const QString path = settingsPath(file);
    // Reading a FIFO would wait for a writer for ever; a device or folder is no settings file.
    const QFileInfo info(path);
    // A path that does not exist yet passes, so a first run can create the file. Returning here
    // leaves m_settings null, which switches the other methods to m_memory and makes stored()
    // report each write or removal as not stored.
    if (!path.isEmpty() && info.exists() && !info.isFile()) {
        m_problem =
            QStringLiteral("the settings file %1 is not a regular file; using the defaults").arg(path);
        return;
    }
    if (!file.isEmpty() || !qEnvironmentVariableIsEmpty(kConfigDirEnv))
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    else
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("Quillara"), QStringLiteral("Quillara"));
}

void Prefs::stored(const QString& key) {
    // QSettings keeps the first error it met; an access error means the file was not written (a
    // format error only says the file read at the start was malformed).
    if (!m_settings || m_settings->status() == QSettings::AccessError)
        emit PrefsProblems::instance().notStored(key);
}

// The value is looked up when the timer fires, not when read() is called, so done sees the store
// as it is then. Using this as context drops the call if the Prefs is destroyed first.
void Prefs::read(const QString& key, std::function<void(std::optional<QVariant>)> done) {
    QTimer::singleShot(0, this, [this, key, done = std::move(done)] { done(value(key)); });
}

std::optional<QVariant> Prefs::value(const QString& key) const {
    if (!m_settings)
        return m_memory.contains(key) ? std::optional<QVariant>(m_memory.value(key)) : std::nullopt;
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key);
}

void Prefs::remove(const QString& key) {
    QTimer::singleShot(0, this, [this, key] {
        if (!m_settings) {
            m_memory.remove(key);
        } else {
            m_settings->remove(key);
            m_settings->sync();
        }
        stored(key);
    });
}

void Prefs::write(const QString& key, QVariant value) {
    QTimer::singleShot(0, this, [this, key, value = std::move(value)] {
        if (!m_settings) {
            m_memory.insert(key, value);
        } else {
            m_settings->setValue(key, value);
            // setValue() only changes the cached settings; sync() attempts the disk write and
            // updates the status that stored() examines, so it must come first.
            m_settings->sync();
        }
        stored(key);
    });
}

void Prefs::sync() {
    if (m_settings) m_settings->sync();
}

LangPref::LangPref(Prefs& prefs, QString key, std::function<QString()> defaultCode, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_key(std::move(key)), m_code(defaultCode()) {}

void LangPref::set(const QString& code) {
    if (code != m_code) {
        m_code = code;
        emit changed(m_code);
    }
    // Written even when the code is unchanged: if the default is "en" and the user picks "en",
    // changed stays silent but the choice is still stored.
    m_prefs.write(m_key, code);
}

void LangPref::setUnstored(const QString& code) {
    if (code == m_code) return;
    m_code = code;
    emit changed(m_code);
}

void LangPref::load() {
    if (m_loadStarted) return;
    m_loadStarted = true;
    m_prefs.read(m_key, [this](std::optional<QVariant> stored) {
        // A missing value, a non-string or a code outside the language table leaves the current
        // code in place; loaded is emitted either way, after any changed. setUnstored() avoids
        // writing back what was just read.
        if (stored && stored->typeId() == QMetaType::QString && isLangCode(stored->toString()))
            setUnstored(stored->toString());
        emit loaded();
    });
}

const QStringList& weakLangs() {
    static const QStringList list = {"ml", "ka", "sl", "te", "lt", "eu", "he", "ta", "fa", "sr", "ar"};
    return list;
}

bool isWeakLang(const QString& code) {
    return weakLangs().contains(code);
}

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
