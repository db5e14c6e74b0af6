/*
 * Reads text aloud on a worker thread and carries answers back to the thread the Photo lives in. A
 * Photo call, made directly or through the method channel, is posted to a PhotoSpeaker, which owns
 * the engine and is built in one of two variants chosen at compile time. The speaker picks a
 * voice, starts the speech and reports whether it started; the Photo posts that answer back
 * through its own event loop. The two threads share the last voice's name, guarded by a mutex. The
 * speaker must be deleted on the worker thread before that thread ends.
 */
#include "app/photo.h"

#include <QPointer>

#if QUILLARA_PHOTO_SAPI
#include "app/sapivoice.h"

#include <QDebug>
#else
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>
#endif

namespace quillara {

#if QUILLARA_PHOTO_SAPI

// The Windows speech API and the one voice object. Lives on the Photo's worker thread, which is
// the voice's COM apartment: the voice is created there on first use and released there.
class PhotoSpeaker : public QObject {
public:
    PhotoSpeaker(Photo* photo, PhotoOptions) : m_photo(photo) {}

    void speak(const QString& text, const QString& lang, const QString& gender, std::function<void(bool)> done) {
        if (text.trimmed().isEmpty()) return done(false);
        if (!m_voice) m_voice = std::make_unique<SapiVoice>();
        const SapiVoice::Result result =
            m_voice->speak(text.toStdU16String(), lang.toStdString(),
                           gender == QLatin1String("male") ? VoiceGender::male : VoiceGender::female);
        // The name is recorded whenever the result carries one, independently of whether speech
        // started.
        if (!result.voice.empty()) m_photo->setLastVoice(QString::fromStdString(result.voice));
        if (!result.error.empty()) qWarning().noquote() << "[speech]" << QString::fromStdString(result.error);
        done(result.started);
    }

    void stop() {
        if (m_voice) m_voice->stop();
    }
    // Before the first non-empty text there is no voice object, and the answer is false without
    // creating one.
    bool speaking() { return m_voice && m_voice->speaking(); }

private:
    Photo* m_photo;
    std::unique_ptr<SapiVoice> m_voice;
};

#else

namespace {

// A wanted gender is female or male, so a voice of unknown gender never matches and is used only
// as the fallback, when it is the first of the list.
enum class Gender { unknown, female, male };

// espeak-ng (behind speech-dispatcher) reports no gender; its voices are "Language" or
// "Language+Variant", and each variant file says "gender female" or "gender male". Read once.
const QHash<QString, Gender>& espeakVariantGenders() {
    static const QHash<QString, Gender> genders = [] {
        QHash<QString, Gender> out;
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/espeak-ng-data/voices/!v", "/usr/lib/espeak-ng-data/voices/!v",
                                "/usr/share/espeak-ng-data/voices/!v"}) {
            const QDir d(QString::fromLatin1(dir));
            for (const QString& name : d.entryList(QDir::Files)) {
                QFile f(d.filePath(name));
                if (!f.open(QIODevice::ReadOnly)) continue;
                const QByteArray text = f.read(4096);
                // The key must be normalised exactly as genderOf() normalises the variant part of
                // a voice name, or lookups miss: a file "Some Name" is stored as "some_name".
                const QString key = name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
                if (text.contains("gender female")) out.insert(key, Gender::female);
                else if (text.contains("gender male")) out.insert(key, Gender::male);
            }
        }
        return out;
    }();
    return genders;
}

// The engine's own gender wins; otherwise the part after the first '+' is looked up among the
// variant files. For "German+Some Name" the plus is at 6, the rest from 7 is "Some Name", and the
// key is "some_name". A name without a plus, or with an unlisted variant, gives unknown.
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
// The prefix leaves its parenthesis open so that it matches whatever follows "Mandarin" in the
// voice's name.
constexpr NamedFallback kNamedFallbacks[] = {{QLocale::Chinese, "Chinese (Mandarin"}};

}  // namespace

// The engine and the one text in flight. Lives on the Photo's worker thread.
class PhotoSpeaker : public QObject {
public:
    // The start timer is a child, so that it moves to the worker thread with the speaker and runs
    // there.
    PhotoSpeaker(Photo* photo, PhotoOptions options)
        : m_photo(photo), m_options(std::move(options)), m_startTimer(this) {
        m_startTimer.setSingleShot(true);
        connect(&m_startTimer, &QTimer::timeout, this, [this] { finish(false); });
    }

    void speak(const QString& text, const QString& lang, const QString& gender, std::function<void(bool)> done) {
        finish(false);  // a text still waiting to start is superseded
        // Stored only after the previous text's callback has been answered; from here each way out
        // goes through finish(), which consumes it.
        m_done = std::move(done);
        if (text.trimmed().isEmpty() || !ensureEngine()) return finish(false);
        const Gender wanted = gender == QLatin1String("male") ? Gender::male : Gender::female;
        if (!selectVoice(QLocale(lang), lang, wanted)) return finish(false);
        // Stopped while m_waiting is still false, so a state change caused by ending the previous
        // text is not taken as the answer for the new one.
        m_tts->stop();
        m_waiting = true;
        // The flag and the timer are set before say(), because the engine may report its state
        // from within that call.
        m_startTimer.start(m_options.startTimeout);
        m_tts->say(text);
        // Covers an engine whose state has already changed when say() returns. If the signal
        // handler has answered by then, finish() finds no callback and does nothing more.
        if (m_tts->state() == QTextToSpeech::Speaking) finish(true);
        else if (m_tts->state() == QTextToSpeech::Error) finish(false);
    }

    void stop() {
        // Answers a text still waiting to start with false, and clears m_waiting before the engine
        // reports that it stopped.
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
                // State changes outside a pending start, such as the end of a text, answer nobody.
                if (!m_waiting) return;
                if (s == QTextToSpeech::Speaking) finish(true);
                else if (s == QTextToSpeech::Error) finish(false);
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
        // The first locale of the language is kept until one with the same territory turns up.
        // With pt_PT and pt_BR listed, "pt-BR" first keeps pt_PT, then takes pt_BR and ends the
        // loop; with pt_PT alone, that one is used.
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
            // availableVoices() lists the voices of the current locale, so the locale has to be
            // set first.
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
        // Gender is a preference only: without a match the first voice reads the text, since the
        // right language matters more.
        QVoice voice = voices.first();
        for (const QVoice& v : voices) {
            if (genderOf(v) == gender) {
                voice = v;
                break;
            }
        }
        m_tts->setVoice(voice);
        m_photo->setLastVoice(voice.name());
        return true;
    }

    // Ends the pending start and answers it at most once. The callback is moved out and the member
    // cleared before the call, so a nested finish() cannot run it again.
    void finish(bool started) {
        m_waiting = false;
        m_startTimer.stop();
        if (!m_done) return;
        auto done = std::move(m_done);
        m_done = nullptr;
        done(started);
    }

    Photo* m_photo;
    PhotoOptions m_options;
    QTextToSpeech* m_tts = nullptr;
    QTimer m_startTimer;
    bool m_waiting = false;
    std::function<void(bool)> m_done;
};

#endif

Photo::Photo(PhotoOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    m_thread.setObjectName(QStringLiteral("speech"));
    // Created without a parent, since QObject refuses to move an object that has one to another
    // thread.
    m_speaker = new PhotoSpeaker(this, m_options);
    m_speaker->moveToThread(&m_thread);
    m_thread.start();
}

// The channel goes first so that no further method call arrives. The blocking call then waits for
// work already queued and deletes the speaker, with its timer and engine, on their own thread
// while this object is still whole. Only then may the event loop quit. Destroying a Photo on its
// own worker thread would deadlock here.
Photo::~Photo() {
    m_channel.reset();
    PhotoSpeaker* speaker = m_speaker;
    QMetaObject::invokeMethod(speaker, [speaker] { delete speaker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

// The speaker calls `deliver` on the worker thread; it posts the answer to the Photo's thread, so
// `done` does not run inside this call. An empty `done` is allowed.
void Photo::speak(const QString& text, const QString& lang, const QString& gender, std::function<void(bool)> done) {
    QPointer<Photo> self(this);
    auto deliver = [self, done = std::move(done)](bool started) {
        if (!self || !done) return;
        QMetaObject::invokeMethod(self, [done, started] { done(started); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(m_speaker, [speaker = m_speaker, text, lang, gender, deliver] {
        speaker->speak(text, lang, gender, deliver);
    });
}

void Photo::stop() {
    // Queued behind earlier speak() calls, so a stop takes effect after the texts requested before
    // it.
    QMetaObject::invokeMethod(m_speaker, [speaker = m_speaker] { speaker->stop(); });
}

void Photo::speaking(std::function<void(bool)> done) {
    QPointer<Photo> self(this);
    QMetaObject::invokeMethod(m_speaker, [speaker = m_speaker, self, done = std::move(done)] {
        // Taken when the worker reaches this call, after all requests queued earlier; the state
        // may have changed by the time `done` sees it.
        const bool now = speaker->speaking();
        if (!self) return;
        QMetaObject::invokeMethod(
            self, [self, done, now] {
                if (self && done) done(now);
            },
            Qt::QueuedConnection);
    });
}

void Photo::install(channels::Messenger& messenger, channels::Executor* receiver) {
    m_channel = std::make_unique<channels::MethodChannel>(messenger, kChannel, receiver);
    m_channel->setMethodCallHandler([this](const channels::MethodCall& call, channels::Responder respond) {
        if (call.method == "stop") {
            stop();
            return respond(channels::Reply::success(nullptr));
        }
        if (call.method == "speaking")
            return speaking([respond](bool now) { respond(channels::Reply::success(now)); });
        if (call.method != "speak") return respond(channels::Reply::notImplemented());
        // A missing or non-string argument becomes an empty string: an empty text ends in the
        // answer false, and an empty gender is replaced by "female" below.
        auto text = [&](const char* key) {
            const channels::Value* v = call.argument.find(key);
            return v && v->isString() ? QString::fromStdString(v->asString()) : QString();
        };
        const QString gender = text("gender");
        speak(text("text"), text("lang"), gender.isEmpty() ? QStringLiteral("female") : gender,
              [respond](bool started) { respond(channels::Reply::success(started)); });
    });
}

QString Photo::lastVoice() const {
    // The worker thread may be writing the name, so the copy is made under the lock.
    QMutexLocker lock(&m_mutex);
    return m_lastVoice;
}

void Photo::setLastVoice(const QString& name) {
    QMutexLocker lock(&m_mutex);
    m_lastVoice = name;
}

}  // namespace quillara
