#include "app/speech.h"

#include "channels/speechchannel.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutex>
#include <QPointer>

#include <atomic>

#if QUILLARA_SPEECH_QT_TTS
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>
#endif

namespace quillara {

// What the speaker reports back (the last voice), guarded for readers on other threads.
struct SpeechShared {
    QMutex mutex;
    QString lastVoice;
    void setLastVoice(const QString& name) {
        QMutexLocker lock(&mutex);
        lastVoice = name;
    }
};

namespace {
std::atomic<bool> g_speechLeftRunning{false};
}  // namespace

#if !QUILLARA_SPEECH_QT_TTS

// The system's voice (SpeechOptions::voice; the Windows speech API in the Windows build). Lives on
// the Speech's worker thread, which is also the voice's COM apartment there: the voice is made on
// that thread on first use and released there. Without a voice nothing is spoken.
class SpeechWorker : public QObject {
public:
    SpeechWorker(std::shared_ptr<SpeechShared> shared, SpeechOptions options)
        : m_shared(std::move(shared)), m_makeVoice(std::move(options.voice)) {}

    void speak(const QString& text, const QString& lang, const QString& gender,
               std::function<void(bool)> done) {
        if (text.trimmed().isEmpty()) return done(false);
        if (!m_voice && m_makeVoice) m_voice = m_makeVoice();
        if (!m_voice) return done(false);
        const SpeechVoice::Result result =
            m_voice->speak(text.toStdU16String(), lang.toStdString(),
                           gender == QLatin1String("male") ? VoiceGender::male : VoiceGender::female);
        if (!result.voice.empty()) m_shared->setLastVoice(QString::fromStdString(result.voice));
        if (!result.error.empty()) qWarning().noquote() << "[speech]" << QString::fromStdString(result.error);
        done(result.started);
    }

    void stop() {
        if (m_voice) m_voice->stop();
    }
    bool speaking() { return m_voice && m_voice->speaking(); }

private:
    std::shared_ptr<SpeechShared> m_shared;
    SpeechVoiceFactory m_makeVoice;
    std::unique_ptr<SpeechVoice> m_voice;
};

#else

namespace {

enum class Gender { unknown, female, male };

// espeak-ng (behind speech-dispatcher) reports no gender; its voices are "Language" or
// "Language+Variant", and each variant file says "gender female" or "gender male". Read once.
const QHash<QString, Gender>& espeakVariantGenders() {
    static const QHash<QString, Gender> genders = [] {
        QHash<QString, Gender> out;
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/espeak-ng-data/voices/!v",
                                "/usr/lib/espeak-ng-data/voices/!v", "/usr/share/espeak-ng-data/voices/!v"}) {
            const QDir d(QString::fromLatin1(dir));
            for (const QString& name : d.entryList(QDir::Files)) {
                QFile f(d.filePath(name));
                if (!f.open(QIODevice::ReadOnly)) continue;
                const QByteArray text = f.read(4096);
                const QString key = name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
                if (text.contains("gender female"))
                    out.insert(key, Gender::female);
                else if (text.contains("gender male"))
                    out.insert(key, Gender::male);
            }
        }
        return out;
    }();
    return genders;
}

Gender genderOf(const QVoice& voice) {
    if (voice.gender() == QVoice::Female) return Gender::female;
    if (voice.gender() == QVoice::Male) return Gender::male;
    const qsizetype plus = voice.name().indexOf(QLatin1Char('+'));
    if (plus < 0) return Gender::unknown;
    const QString variant = voice.name().mid(plus + 1).toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    return espeakVariantGenders().value(variant, Gender::unknown);
}

// Voices some engines list under no locale Qt knows ("cmn" for Mandarin): the speech language's
// primary subtag and the start of such a voice's name.
struct NamedFallback {
    QLocale::Language language;
    const char* namePrefix;
};
constexpr NamedFallback kNamedFallbacks[] = {{QLocale::Chinese, "Chinese (Mandarin"}};

}  // namespace

// The engine and the one text in flight. Lives on the Speech's worker thread.
class SpeechWorker : public QObject {
public:
    // The start timer is a child, so that it moves to the worker thread with the speaker and runs
    // there.
    SpeechWorker(std::shared_ptr<SpeechShared> shared, SpeechOptions options)
        : m_shared(std::move(shared)), m_options(std::move(options)), m_startTimer(this) {
        m_startTimer.setSingleShot(true);
        connect(&m_startTimer, &QTimer::timeout, this, [this] { finish(false); });
    }

    void speak(const QString& text, const QString& lang, const QString& gender,
               std::function<void(bool)> done) {
        finish(false);  // a text still waiting to start is superseded
        m_done = std::move(done);
        if (text.trimmed().isEmpty() || !ensureEngine()) return finish(false);
        const Gender wanted = gender == QLatin1String("male") ? Gender::male : Gender::female;
        if (!selectVoice(QLocale(lang), lang, wanted)) return finish(false);
        m_tts->stop();
        m_waiting = true;
        m_startTimer.start(m_options.startTimeout);
        m_tts->say(text);
        if (m_tts->state() == QTextToSpeech::Speaking)
            finish(true);
        else if (m_tts->state() == QTextToSpeech::Error)
            finish(false);
    }

    void stop() {
        finish(false);
        if (m_tts) m_tts->stop();
    }
    bool speaking() const { return m_tts && m_tts->state() == QTextToSpeech::Speaking; }

private:
    bool ensureEngine() {
        if (!m_tts) {
            QString engine = m_options.engine;
            if (engine.isEmpty() && QTextToSpeech::availableEngines().contains(QLatin1String("speechd")))
                engine = QStringLiteral("speechd");
            m_tts = engine.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(engine, this);
            connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
                if (!m_waiting) return;
                if (s == QTextToSpeech::Speaking)
                    finish(true);
                else if (s == QTextToSpeech::Error)
                    finish(false);
            });
        }
        return m_tts->state() != QTextToSpeech::Error;
    }

    // Chooses the engine's locale and voice for the speech language `lang`; false when none fits.
    bool selectVoice(const QLocale& want, const QString& lang, Gender gender) {
        // An unknown code parses as the C locale; it must not pick whatever voice that holds.
        if (want.language() == QLocale::C || lang.isEmpty()) return false;
        const QList<QLocale> locales = m_tts->availableLocales();
        std::optional<QLocale> chosen;
        for (const QLocale& l : locales) {
            if (l.language() != want.language()) continue;
            if (l.territory() == want.territory()) {
                chosen = l;
                break;
            }
            if (!chosen) chosen = l;
        }
        QList<QVoice> voices;
        if (chosen) {
            if (m_tts->locale() != *chosen) m_tts->setLocale(*chosen);
            voices = m_tts->availableVoices();
        } else {
            for (const NamedFallback& f : kNamedFallbacks) {
                if (f.language != want.language() || !locales.contains(QLocale::c())) continue;
                if (m_tts->locale() != QLocale::c()) m_tts->setLocale(QLocale::c());
                for (const QVoice& v : m_tts->availableVoices())
                    if (v.name().startsWith(QLatin1String(f.namePrefix))) voices.append(v);
            }
        }
        if (voices.isEmpty()) return false;
        QVoice voice = voices.first();
        for (const QVoice& v : voices) {
            if (genderOf(v) == gender) {
                voice = v;
                break;
            }
        }
        m_tts->setVoice(voice);
        m_shared->setLastVoice(voice.name());
        return true;
    }

    void finish(bool started) {
        m_waiting = false;
        m_startTimer.stop();
        if (!m_done) return;
        auto done = std::move(m_done);
        m_done = nullptr;
        done(started);
    }

    std::shared_ptr<SpeechShared> m_shared;
    SpeechOptions m_options;
    QTextToSpeech* m_tts = nullptr;
    QTimer m_startTimer;
    bool m_waiting = false;
    std::function<void(bool)> m_done;
};

#endif

Speech::Speech(SpeechOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_shared(std::make_shared<SpeechShared>()),
      m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("speech"));
    m_speaker = new SpeechWorker(m_shared, m_options);
    m_speaker->moveToThread(m_thread.get());
    m_thread->start();
}

Speech::~Speech() {
    m_channel.reset();
    // The speaker (and its engine) is deleted on its own thread, then the thread ends.
    SpeechWorker* speaker = m_speaker;
    QMetaObject::invokeMethod(
        speaker, [speaker] { delete speaker; }, Qt::QueuedConnection);
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kStopWait))) return;
    qWarning().noquote()
        << "[speech] the speech service does not answer; its thread is left to the end of the process";
    g_speechLeftRunning = true;
    // Destroying a QThread that still runs aborts the process; this one is left to the exit.
    (void)m_thread.release();
}

bool Speech::speechLeftRunning() {
    return g_speechLeftRunning;
}

void Speech::speak(const QString& text, const QString& lang, const QString& gender,
                   std::function<void(bool)> done) {
    QPointer<Speech> self(this);
    auto deliver = [self, done = std::move(done)](bool started) {
        if (!self || !done) return;
        QMetaObject::invokeMethod(
            self, [done, started] { done(started); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(m_speaker, [speaker = m_speaker, text, lang, gender, deliver] {
        speaker->speak(text, lang, gender, deliver);
    });
}

void Speech::stop() {
    QMetaObject::invokeMethod(m_speaker, [speaker = m_speaker] { speaker->stop(); });
}

void Speech::speaking(std::function<void(bool)> done) {
    QPointer<Speech> self(this);
    QMetaObject::invokeMethod(m_speaker, [speaker = m_speaker, self, done = std::move(done)] {
        const bool now = speaker->speaking();
        if (!self) return;
        QMetaObject::invokeMethod(
            self,
            [self, done, now] {
                if (self && done) done(now);
            },
            Qt::QueuedConnection);
    });
}

void Speech::install(channels::Messenger& messenger, channels::Executor* receiver) {
    m_channel = std::make_unique<channels::MethodChannel>(messenger, channels::kSpeechChannel, receiver);
    m_channel->setMethodCallHandler([this](const channels::MethodCall& call, channels::Responder respond) {
        const channels::Decoded<channels::SpeechCall> decoded = channels::decodeSpeechCall(call);
        if (!decoded.message) return respond(decoded.refusal);
        std::visit(channels::Overloaded{
                       [&](const channels::StopSpeakingCall&) {
                           stop();
                           respond(channels::Reply::success(nullptr));
                       },
                       [&](const channels::SpeakingCall&) {
                           speaking([respond](bool now) { respond(channels::Reply::success(now)); });
                       },
                       [&](const channels::SpeakCall& m) {
                           speak(QString::fromStdString(m.text), QString::fromStdString(m.lang),
                                 QString::fromStdString(m.gender),
                                 [respond](bool started) { respond(channels::Reply::success(started)); });
                       },
                   },
                   *decoded.message);
    });
}

QString Speech::lastVoice() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->lastVoice;
}

}  // namespace quillara
