// Stored preferences and the two language holders.
//
// `Prefs` is the per-user key-value store (QSettings: ~/.config/Quillara/Quillara.conf on Linux, the
// registry under Software\Quillara on Windows; $QUILLARA_CONFIG_DIR replaces the folder, for tests
// and throw-away runs). Reads and writes complete later on the event loop, never inside the call,
// so callers are written as they would be for a store that answers asynchronously.
//
// `LangPref` holds one language code: the default at once, then the stored code when it is one of
// the table's codes. `set` changes the code at once and writes it in the background.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillara {

// Preference keys.
inline constexpr char kPrefMyLang[] = "myLang";
inline constexpr char kPrefPartnerLang[] = "partnerLang";
inline constexpr char kPrefVoiceGender[] = "voiceGender";
inline constexpr char kPrefNames[] = "names";
inline constexpr char kPrefThreads[] = "threads";  // CPU threads of the model; 0 or absent: automatic
// A model file the user chose on this computer, used in place of the downloaded one.
inline constexpr char kPrefModelFile[] = "modelFile";
// Replaces the folder of the settings file.
inline constexpr char kConfigDirEnv[] = "QUILLARA_CONFIG_DIR";

class Prefs : public QObject {
    Q_OBJECT

public:
    // `file` empty: the platform's store for the current user (or $QUILLARA_CONFIG_DIR).
    explicit Prefs(QString file = {}, QObject* parent = nullptr);

    // Calls `done` from the event loop with the stored value, or nothing when the key is absent.
    void read(const QString& key, std::function<void(std::optional<QVariant>)> done);
    // Stores `value` from the event loop; nobody waits for it and a failure is not reported.
    void write(const QString& key, QVariant value);
    // Removes `key` from the event loop, like write(); a missing key is fine.
    void remove(const QString& key);
    // Reads at once; for code that runs after the store is known to be loaded (speech gender).
    std::optional<QVariant> value(const QString& key) const;
    // Writes everything still pending to disk.
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

// The user's own language and the partner's language.
class LangPref : public QObject {
    Q_OBJECT

public:
    LangPref(Prefs& prefs, QString key, std::function<QString()> defaultCode, QObject* parent = nullptr);

    const QString& code() const { return m_code; }
    const QString& key() const { return m_key; }
    // Sets the code at once and stores it in the background.
    void set(const QString& code);
    // Starts the one-time read of the stored code (the first reader calls it; later calls do nothing).
    void load();

signals:
    void changed(const QString& code);

private:
    Prefs& m_prefs;
    QString m_key;
    QString m_code;
    bool m_loadStarted = false;
};

// True for the languages whose translations may be inaccurate.
bool isWeakLang(const QString& code);
// The weak languages.
const QStringList& weakLangs();
// True for a code of the language table.
bool isLangCode(const QString& code);
// The table's codes in table order.
QStringList langs();

// The default of the own language from Qt's preferred UI languages (QLocale::system().uiLanguages()).
QString systemLangFromQt();

}  // namespace quillara
