// The model card, the shortcut rows with the shortcuts panel, the accessibility panel and the
// ready dialog, driven as a user drives them: mouse clicks on real widgets. The model card runs a
// real download from a loopback server; the shortcuts panel talks to a scripted desktop end over a
// real messenger.
#include "app/appstate.h"
#include "app/desktophotkey.h"
#include "app/keyrow.h"
#include "app/modelcard.h"
#include "app/readydialog.h"
#include "app/shortcutspanel.h"
#include "app/tests/modeltestserver.h"
#include "app/widgets.h"
#include "channels/qtexecutor.h"
#include "tools/support-service/tests/servicerunner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace quillara;
using namespace quillara::test;
using namespace std::chrono_literals;

namespace {

// The fatal assertions return from this helper only, not from the test that called it. A hidden
// widget fails here instead of taking a click that no user could make.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Returns an empty string when there is no such label. A hidden label still gives its text, so
// tests ask shown() as well when visibility matters.
QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QLatin1String(name));
    if (auto* p = dynamic_cast<Paragraph*>(label)) return p->plainText();
    return label ? label->text() : QString();
}

// isVisible() also needs every ancestor to be shown, so the tests show the card first. A widget
// that does not exist counts as not shown.
bool shown(QWidget* root, const char* name) {
    auto* w = root->findChild<QWidget*>(QLatin1String(name));
    return w && w->isVisible();
}

// A model card over a real model file download from `server` into `dir`, shown, once the model
// has looked at the disk (absent).
struct CardOnDownload {
    // The wait runs the event loop until the model reports `absent`, so a test can click straight
    // after construction. EXPECT is used because the fatal ASSERT macros cannot return from a
    // constructor.
    CardOnDownload(const QTemporaryDir& dir, const ModelTestServer& server, const Body& body,
                   const std::function<void(PlamoModelOptions&)>& adjust = {})
        : model(options(dir, server, body, adjust)), status(&model), card(status) {
        card.resize(600, 300);
        card.show();
        EXPECT_TRUE(spinUntil([&] { return model.state().status == PlamoStatus::absent; }, 5000));
    }
    static PlamoModelOptions options(const QTemporaryDir& dir, const ModelTestServer& server,
                                     const Body& body,
                                     const std::function<void(PlamoModelOptions&)>& adjust) {
        PlamoModelOptions o;
        // AFileNoDownloadVerifiedIsOfferedForACheck puts its file at this same path before the
        // model starts, so the two must change together.
        o.modelFile = dir.filePath("plamo/model.gguf");
        o.url = QUrl(server.url());
        // The size comes from the generated body, so the model expects exactly what the server
        // holds.
        o.bytes = body.size();
        o.sha256.clear();
        o.responseTimeout = 10'000ms;
        o.chunkTimeout = 10'000ms;
        o.progressInterval = 0ms;
        // Runs last, so a test can override any value above, and before the model is built from
        // the options.
        if (adjust) adjust(o);
        return o;
    }
    // The declaration order is needed: `status` is built on the model and `card` on `status`, and
    // they are destroyed in the reverse order.
    PlamoModel model;
    ModelStatus status;
    ModelCard card;
};

}  // namespace

// Runs one card through a table of forced states, with no model behind it. Since the card is
// reused, each row also checks that widgets of the row before are hidden again when they no longer
// belong.
TEST(ModelCard, ShowsEachStateWithItsTextsAndAction) {
    struct Case {
        PlamoStatus status;
        double progress;
        const char* lang;
        QString title;
        QString amount;  // empty: no amount line
        QString button;  // download button text, empty: none
        bool bar, cancel;
    };
    // The percentage is cut, not rounded: 0.4567 shows 45% and 0.999 shows 99%, so 100% never
    // appears early. The amount is rounded to one decimal, which is why 0.999 already reads 1.8 of
    // 1.8GB. For `absent`, the progress decides between a fresh download and "Resume download";
    // for `failed` the button is a retry with or without progress.
    const Case cases[] = {
        {PlamoStatus::downloading, 0.4567, "en", "Downloading the translation model 45%", "0.8 / 1.8GB", "",
         true, true},
        {PlamoStatus::downloading, 0.0, "en", "Downloading the translation model 0%", "0.0 / 1.8GB", "", true,
         true},
        {PlamoStatus::downloading, 0.999, "ko", QString::fromUtf8("번역 모델 받는 중 99%"), "1.8 / 1.8GB", "",
         true, true},
        {PlamoStatus::absent, 0.0, "en", "First, download the translation model", "",
         "Download the model (1.8GB)", false, false},
        {PlamoStatus::absent, 0.5, "en", "First, download the translation model", "", "Resume download",
         false, false},
        {PlamoStatus::failed, 0.3, "ja", QString::fromUtf8("ダウンロードに失敗しました"), "",
         QString::fromUtf8("もう一度試す"), false, false},
        {PlamoStatus::failed, 0.0, "en", "Download failed", "", "Retry", false, false},
        {PlamoStatus::verifying, 1.0, "en", "Almost there. Checking the download…", "", "", true, false},
        {PlamoStatus::checking, 0.0, "en", "", "", "", true, false},
        {PlamoStatus::ready, 0.0, "en", "Ready. Translates on this device, no internet needed", "", "", false,
         false},
    };
    ModelStatus status(nullptr);
    ModelCard card(status);
    card.resize(600, 300);
    card.show();
    for (const Case& c : cases) {
        // Attached to each expectation, because the loop goes on after a failed row and the
        // message has to name the row.
        const std::string what =
            std::string(plamoStatusName(c.status)) + " " + std::to_string(c.progress) + " " + c.lang;
        // The language changes while the previous row's state still shows, and the state follows.
        // The card must therefore come out right after both kinds of update.
        card.rebuild(T(QString::fromLatin1(c.lang)));
        status.force({c.status, c.progress});
        // The text is compared only for a label that should be visible, since a hidden one may
        // keep the words of an earlier state.
        EXPECT_EQ(shown(&card, "modelTitle"), !c.title.isEmpty()) << what;
        if (!c.title.isEmpty()) {
            EXPECT_EQ(labelText(&card, "modelTitle"), c.title) << what;
        }
        EXPECT_EQ(shown(&card, "modelAmount"), !c.amount.isEmpty()) << what;
        if (!c.amount.isEmpty()) {
            EXPECT_EQ(labelText(&card, "modelAmount"), c.amount) << what;
        }
        EXPECT_EQ(shown(&card, "modelDownload"), !c.button.isEmpty()) << what;
        if (!c.button.isEmpty()) {
            EXPECT_EQ(card.findChild<QPushButton*>("modelDownload")->text(), c.button) << what;
        }
        EXPECT_EQ(shown(&card, "modelBar"), c.bar) << what;
        EXPECT_EQ(shown(&card, "modelCancel"), c.cancel) << what;
    }
    // Bodies of the states that have one.
    card.rebuild(T("en"));
    status.force({PlamoStatus::absent, 0.0});
    EXPECT_TRUE(labelText(&card, "modelBody").contains("download the translation model (1.8GB) once"));
    status.force({PlamoStatus::failed, 0.2});
    EXPECT_EQ(labelText(&card, "modelBody"), T("en").failed());
    // Plain truncation of the product would give 28 here, although the table above wants 45.67 cut
    // to 45. The conversion has to absorb the binary error without rounding up in general.
    EXPECT_EQ(modelPercent(0.29), 29);  // 0.29 * 100 is 28.999... in binary
    EXPECT_EQ(modelPercent(1.0), 100);
}

// A failed download says what happened, from the real download for what a loopback server can
// do (refuse, not answer, send a file that does not verify), and for the rest from the state
// shown; the button retries.
TEST(ModelCard, AFailedDownloadSaysWhatHappened) {
    Body body(100'000, 5);
    struct Real {
        const char* what;
        // Takes both the server and the options, because a refusal is set up on the server and the
        // other two cases in the model's options.
        std::function<void(ModelTestServer&, PlamoModelOptions&)> arrange;
        QString en;
    };
    const Real real[] = {
        {"the server refuses",
         [](ModelTestServer& s, PlamoModelOptions&) {
             // The fields are kind, at and code. One fault serves one request; a further request
             // would get a normal answer.
             s.script({{Fault::status, 0, 403}});
         },
         "The server refused the download (403). Please try again later."},
        {"nothing answers",
         [](ModelTestServer&, PlamoModelOptions& o) {
             // The server of this case is left unused. With no listener on the port, loopback
             // refuses the connection at once, so the case need not wait for the 10 s response
             // time-out.
             o.url = QUrl(QStringLiteral("http://127.0.0.1:9/model.gguf"));
         },
         "Check your internet connection and try again. It resumes where it stopped."},
        {"the file does not verify",
         [](ModelTestServer&, PlamoModelOptions& o) { o.sha256 = QString(64, '0'); },
         "The downloaded file didn't pass its check. Please download it again."},
    };
    for (const Real& r : real) {
        SCOPED_TRACE(r.what);
        // A new directory for each case, so that no partial file from one case is resumed by the
        // next.
        QTemporaryDir dir;
        ModelTestServer server(&body, body.sha256());
        // The adjustment runs inside the constructor, before the model exists, so both the fault
        // and the changed options are in place before the click.
        CardOnDownload on(dir, server, body, [&](PlamoModelOptions& o) { r.arrange(server, o); });
        PlamoModel& model = on.model;
        ModelCard& card = on.card;
        click(card.findChild<QPushButton*>("modelDownload"));
        ASSERT_TRUE(spinUntil([&] { return model.state().status == PlamoStatus::failed; }, 10000));
        EXPECT_EQ(labelText(&card, "modelTitle"), "Download failed");
        EXPECT_EQ(labelText(&card, "modelBody"), r.en);
        EXPECT_EQ(card.findChild<QPushButton*>("modelDownload")->text(), "Retry");
    }

    struct Shown {
        PlamoFailure failure;
        int status;
        const char* lang;
        QString body;
    };
    // The second number is the HTTP status, which only the `refused` texts quote; the other rows
    // pass 0. These failures are forced, as a loopback server cannot fill a disk or hold the file
    // in another window.
    const Shown shown[] = {
        {PlamoFailure::refused, 404, "ko",
         QString::fromUtf8("서버가 받기를 거절했어요 (404). 잠시 뒤 다시 해 주세요.")},
        {PlamoFailure::refused, 500, "ja",
         QString::fromUtf8(
             "サーバーがダウンロードを拒否しました（500）。しばらくしてからもう一度お試しください。")},
        {PlamoFailure::space, 0, "en",
         "There isn't enough disk space. Free up at least 1.8GB and try again. It resumes where it stopped."},
        {PlamoFailure::space, 0, "ko",
         QString::fromUtf8(
             "저장 공간이 모자라요. 1.8GB 이상 비운 뒤 다시 해 주세요. 받은 데까지는 이어서 받아요.")},
        {PlamoFailure::disk, 0, "en",
         "The file couldn't be saved. Check the folder it goes to and try again."},
        {PlamoFailure::verification, 0, "ja",
         QString::fromUtf8(
             "ダウンロードしたファイルを確認できませんでした。もう一度ダウンロードしてください。")},
        {PlamoFailure::busy, 0, "en",
         "It is already being downloaded in another window. You can start as soon as it finishes."},
    };
    ModelStatus status(nullptr);
    ModelCard card(status);
    card.show();
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.lang);
        card.rebuild(T(QString::fromLatin1(s.lang)));
        // Every row ends in `failed` at 0.1, so passing through `absent` makes each one a real
        // change of state.
        status.force({PlamoStatus::absent, 0.0});
        status.force({PlamoStatus::failed, 0.1}, s.failure, s.status);
        EXPECT_EQ(labelText(&card, "modelBody"), s.body);
    }
}

// "Use a model file on this computer…": a file is taken only when it passes the check as a GGUF
// model (a refused one says why, and changes nothing); the one taken is the model from then on,
// also at the next start, and nothing else in its folder is touched.
TEST(ModelCard, UsesAModelFileOnThisComputer) {
    QTemporaryDir dir;
    const QByteArray oldData = qgetenv(kPlamoDataDirEnv);
    // Set before any AppState exists, so that the model's default place lies in the temporary
    // directory and a model installed on the machine cannot affect the result.
    qputenv(kPlamoDataDirEnv, dir.filePath("data").toUtf8());
    const QString mine = dir.filePath("models");
    QDir().mkpath(mine);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLARA_TEST_MODEL), mine + "/plamo3-tiny.gguf"));
    // A second valid model beside the chosen one; it must still be there after the other has been
    // taken into use.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLARA_TEST_MODEL), mine + "/another.gguf"));
    QFile text(mine + "/notes.gguf");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a model\n");
    text.close();
    QFile model(QStringLiteral(QUILLARA_TEST_MODEL));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    QByteArray crafted = model.readAll();
    // In GGUF a key is followed by a four-byte value type and then the value. The key has 18
    // characters and sizeof counts the terminating zero, so the value starts 19 - 1 + 4 = 22 bytes
    // after the start of the key.
    const qsizetype at =
        crafted.indexOf("plamo3.block_count") + qsizetype(sizeof "plamo3.block_count") - 1 + 4;
    const quint32 layers = 1000000;
    // Copied bytewise because the value may lie at any alignment. Only these four bytes differ
    // from the valid model, so a refusal can come only from the layer count.
    std::memcpy(crafted.data() + at, &layers, 4);
    QFile craftedFile(mine + "/crafted.gguf");
    ASSERT_TRUE(craftedFile.open(QIODevice::WriteOnly));
    craftedFile.write(crafted);
    craftedFile.close();

    AppStateOptions o;
    o.settingsFile = dir.filePath("Quillara.conf");
    o.systemLang = "en";
    {
        // Each AppState has its own scope, so one is gone before the next starts from the same
        // settings file, like one run of the program after another.
        AppState state(o);
        ModelCard card(state.model());
        card.resize(600, 400);
        card.show();
        ASSERT_TRUE(spinUntil([&] { return state.model().state().status == PlamoStatus::absent; }, 5000));
        auto* use = card.findChild<QPushButton*>("modelUseFile");
        ASSERT_TRUE(use);
        EXPECT_EQ(use->text(), QString::fromUtf8("Use a model file on this computer…"));
        // `says` is only the start of the message, so any further detail after it does not matter.
        struct Refused {
            QString file;
            const char* says;
        };
        const Refused refused[] = {
            {mine + "/notes.gguf", "This file can't be used: it is not a GGUF model file"},
            {mine + "/crafted.gguf", "This file can't be used: its plamo3.block_count is 1000000"},
            {mine + "/gone.gguf", "This file can't be used: it does not exist"},
        };
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.says);
            // Stands in for the file dialog. The captured row outlives its use, because the click
            // happens in the same round and the next round sets a new picker.
            card.setFilePicker([&] { return r.file; });
            click(use);
            // Checked straight after the click with no wait, so the refusal has to be shown before
            // the click returns.
            EXPECT_TRUE(shown(&card, "modelRejected"));
            EXPECT_TRUE(labelText(&card, "modelRejected").startsWith(QLatin1String(r.says)))
                << labelText(&card, "modelRejected").toStdString();
            EXPECT_EQ(state.model().state().status, PlamoStatus::absent);
        }
        card.setFilePicker([] { return QString(); });  // cancelled: nothing changes
        click(use);
        EXPECT_EQ(state.model().state().status, PlamoStatus::absent);

        card.setFilePicker([&] { return mine + "/plamo3-tiny.gguf"; });
        click(use);
        // Unlike a refusal, acceptance is waited for: `ready` may come only after the event loop
        // has run.
        ASSERT_TRUE(spinUntil([&] { return state.model().state().status == PlamoStatus::ready; }, 5000));
        EXPECT_EQ(labelText(&card, "modelTitle"), T("en").modelReady());
        // The message of the last refusal must go once a file has been accepted.
        EXPECT_FALSE(shown(&card, "modelRejected"));
        EXPECT_EQ(state.plamoModel().modelFile(), mine + "/plamo3-tiny.gguf");
        // The next AppState reads the same settings file, so the choice is written out before this
        // one ends.
        state.prefs().sync();
    }
    EXPECT_TRUE(QFile::exists(mine + "/another.gguf")) << "the user's other files stay";
    {
        AppState again(o);
        ASSERT_TRUE(spinUntil([&] { return again.model().state().status == PlamoStatus::ready; }, 5000));
        EXPECT_EQ(again.plamoModel().modelFile(), mine + "/plamo3-tiny.gguf");
    }
    // Gone by the next start: the downloaded model's place again.
    QFile::remove(mine + "/plamo3-tiny.gguf");
    {
        // The settings still name the removed file. The model has to fall back to
        // plamoModelFile(), where nothing was ever downloaded, hence `absent`.
        AppState gone(o);
        ASSERT_TRUE(spinUntil([&] { return gone.model().state().status == PlamoStatus::absent; }, 5000));
        EXPECT_EQ(gone.plamoModel().modelFile(), plamoModelFile());
    }
    // Puts back the value read at the start, as the environment is shared by all tests of the
    // process.
    qputenv(kPlamoDataDirEnv, oldData);
}

// A complete file in the model's place that no download verified: the card says so and its button
// checks the file (here it is the model: no download follows, and the model is ready).
TEST(ModelCard, AFileNoDownloadVerifiedIsOfferedForACheck) {
    QTemporaryDir dir;
    Body body(200'000, 9);
    ModelTestServer server(&body, body.sha256());
    QDir().mkpath(dir.filePath("plamo"));
    QFile file(dir.filePath("plamo/model.gguf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The whole content, with the size and the hash that the server states. What sets it apart
    // from a finished download is only that no download wrote it.
    file.write(QByteArray::fromStdString(body.bytes(0, body.size())));
    file.close();
    // The constructor expects `absent`, so a complete but unverified file must not count as ready.
    CardOnDownload on(dir, server, body);
    const std::pair<const char*, QStringList> texts[] = {
        {"en", {"Check the translation model file", "Check the file"}},
        {"ko", {QString::fromUtf8("번역 모델 파일을 확인해 주세요"), QString::fromUtf8("파일 확인하기")}},
        {"ja",
         {QString::fromUtf8("翻訳モデルのファイルを確認してください"), QString::fromUtf8("ファイルを確認")}},
    };
    for (const auto& [lang, expected] : texts) {
        on.card.rebuild(T(QString::fromLatin1(lang)));
        EXPECT_EQ(labelText(&on.card, "modelTitle"), expected[0]) << lang;
        EXPECT_EQ(on.card.findChild<QPushButton*>("modelDownload")->text(), expected[1]) << lang;
    }
    // The loop ended with Japanese, so the card still shows that language here.
    EXPECT_EQ(labelText(&on.card, "modelBody"), T("ja").unverifiedBody());
    click(on.card.findChild<QPushButton*>("modelDownload"));
    ASSERT_TRUE(spinUntil([&] { return on.model.state().status == PlamoStatus::ready; }, 10000))
        << on.model.lastError().toStdString();
    // Only GET is ruled out. A HEAD carries no body, so asking the server about the file is
    // allowed, but fetching it again is not.
    for (const auto& r : server.requests())
        EXPECT_NE(r.method, "GET") << "the file in place was not fetched again";
}

// Cancels a download part way, then finishes it. The states, the kept progress and the Range
// header of the last request together show that the second run continues the first.
TEST(ModelCard, DownloadsCancelsAndResumesThroughTheModel) {
    QTemporaryDir dir;
    Body body(3'000'000, 11);
    ModelTestServer server(&body, body.sha256());
    // 3,000,000 bytes at this rate take about one second. The click on Cancel comes soon after
    // 10%, which leaves roughly 0.9 s before the file would be complete.
    server.setRate(3'000'000);  // slow enough to press Cancel in the middle
    CardOnDownload on(dir, server, body);
    PlamoModel& model = on.model;
    ModelCard& card = on.card;

    click(card.findChild<QPushButton*>("modelDownload"));
    ASSERT_TRUE(spinUntil([&] { return model.state().progress > 0.1; }, 10000));
    EXPECT_EQ(model.state().status, PlamoStatus::downloading);
    EXPECT_TRUE(labelText(&card, "modelTitle").startsWith("Downloading the translation model "));
    click(card.findChild<QPushButton*>("modelCancel"));
    ASSERT_TRUE(spinUntil([&] { return model.state().status == PlamoStatus::absent; }, 10000));
    // Cancelling keeps what has arrived: with progress back at 0 the button would offer the full
    // download instead of "Resume download".
    EXPECT_GT(model.state().progress, 0.0);
    EXPECT_EQ(card.findChild<QPushButton*>("modelDownload")->text(), "Resume download");

    // Lifts the limit, so the rest arrives without pacing.
    server.setRate(0);
    click(card.findChild<QPushButton*>("modelDownload"));
    ASSERT_TRUE(spinUntil([&] { return model.state().status == PlamoStatus::ready; }, 20000));
    // rfind() with position 0 tests only the start of the string, so 0 means that the header
    // begins with "bytes=". The last request logged has to be the resuming one.
    EXPECT_EQ(server.requests().back().range.rfind("bytes=", 0), 0u);  // the second request resumed
    EXPECT_EQ(labelText(&card, "modelTitle"), T("en").modelReady());
}

namespace {

// The desktop end of "vesk/desktop" as a script: it answers the shortcut calls the way the desktop
// program does and records which methods arrived.
class ScriptedDesktop {
public:
    // Most calls are answered at once, but "recordHotkey" is left open until press() or
    // "cancelRecord" answers it, as a user takes time to press keys. That gap lets the tests look
    // at the panel while a row records.
    ScriptedDesktop() {
        m_channel.setMethodCallHandler([this](const channels::MethodCall& call, channels::Responder respond) {
            // Noted before any answer, so count() also includes calls that are still open.
            m_calls.push_back(call.method);
            if (call.method == "hotkeys") return respond(channels::Reply::success(m_answerKeys));
            if (call.method == "resetHotkeys") {
                m_answerKeys = list({{"Ctrl", "J"}, {"Ctrl", "K"}, {"Ctrl", "Shift", "K"}});
                return respond(channels::Reply::success(m_answerKeys));
            }
            if (call.method == "recordHotkey") {
                m_pending = std::move(respond);
                return;
            }
            if (call.method == "cancelRecord") {
                // The open recording is answered first, with the keys unchanged, and the cancel
                // call after it. Exchanging the responder for null before calling it ensures one
                // answer per recording and makes recording() false by then.
                if (m_pending) std::exchange(m_pending, nullptr)(channels::Reply::success(m_answerKeys));
                return respond(channels::Reply::success(nullptr));
            }
            respond(channels::Reply::notImplemented());
        });
    }

    // Builds the wire form: one list per shortcut, in order, each holding its key names. {{"Alt",
    // "J"}, {"Ctrl", "K"}} means Alt+J for shortcut 1 and Ctrl+K for shortcut 2.
    static channels::Value list(std::initializer_list<std::initializer_list<const char*>> shortcuts) {
        channels::List out;
        for (const auto& s : shortcuts) {
            channels::List names;
            for (const char* n : s) names.emplace_back(n);
            out.emplace_back(names);
        }
        return out;
    }
    // The user presses a combination while a row records.
    void press(channels::Value keys) {
        // Replaces the whole list, not just the recorded shortcut, so the caller passes the other
        // shortcuts along unchanged.
        m_answerKeys = std::move(keys);
        if (m_pending) std::exchange(m_pending, nullptr)(channels::Reply::success(m_answerKeys));
    }
    bool recording() const { return bool(m_pending); }
    int count(const std::string& method) const {
        return int(std::count(m_calls.begin(), m_calls.end(), method));
    }
    // Sends nothing to the panel; it only sets what the next answer contains, so it is called
    // before the panel loads its keys.
    void setKeys(channels::Value keys) { m_answerKeys = std::move(keys); }

    // Declared before the private members because the channel is built from the executor and the
    // messenger, and the executor from `context`. They must also outlive the channel.
    QObject context;
    channels::QtExecutor executor{&context};
    channels::Messenger messenger;

private:
    channels::MethodChannel m_channel{messenger, channels::kDesktopChannel, &executor};
    channels::Value m_answerKeys = list({{"Ctrl", "J"}, {"Ctrl", "K"}, {"Ctrl", "Shift", "K"}});
    channels::Responder m_pending;
    std::vector<std::string> m_calls;
};

}  // namespace

// Follows one panel through loading, cancelling, recording and restoring. The steps build on each
// other: each starts from the keys and the idle state that the one before left.
TEST(ShortcutsPanel, RecordsCancelsAndRestoresOverTheChannel) {
    ScriptedDesktop desktop;
    DesktopHotkey hotkey(desktop.messenger, &desktop.executor);
    ShortcutsPanel panel(hotkey);
    panel.rebuild(T("en"), "ja");
    panel.resize(680, 400);
    panel.show();
    panel.loadKeys();
    ASSERT_TRUE(spinUntil([&] { return desktop.count("hotkeys") == 1; }, 5000));
    // The count above shows only that the call arrived. The predicate is never true, so this runs
    // the event loop for 50 ms and lets the answer reach the panel.
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(panel.resetButton()->isVisible());  // the defaults: no restore button
    EXPECT_EQ(panel.row(1)->caps()->keys(), QStringList({"Ctrl", "J"}));
    EXPECT_EQ(panel.row(2)->explanation(), T("en").kBody("Ctrl+K"));
    EXPECT_EQ(panel.row(3)->caps()->keys(), QStringList({"Ctrl", "Shift", "K"}));
    EXPECT_EQ(panel.row(3)->explanation(), T("en").screenBody());

    // Row 1's Change starts recording: the press box, Cancel and the rule.
    click(panel.row(1)->button());
    // The number of the recording row, 0 for none. It changes with the click itself, before the
    // desktop has received the call.
    EXPECT_EQ(panel.recording(), 1);
    EXPECT_TRUE(panel.row(1)->caps()->recording());
    EXPECT_EQ(panel.row(1)->button()->text(), "Cancel");
    EXPECT_EQ(panel.row(1)->explanation(), T("en").keysRule());
    // Waits until the desktop holds an open recording, so that the next click has something to
    // cancel.
    ASSERT_TRUE(spinUntil([&] { return desktop.recording(); }, 5000));

    // Row 2's Change while row 1 records only cancels row 1's recording.
    click(panel.row(2)->button());
    ASSERT_TRUE(spinUntil([&] { return panel.recording() == 0; }, 5000));
    EXPECT_EQ(desktop.count("cancelRecord"), 1);
    // Still one: the click on row 2 sent a cancel but did not start a recording of its own.
    EXPECT_EQ(desktop.count("recordHotkey"), 1);
    EXPECT_FALSE(panel.row(2)->caps()->recording());

    // Recording Alt+J for row 1: its caps change and the restore button shows.
    click(panel.row(1)->caps());
    // This recording was started by a click on the caps, which work as well as the Change button.
    ASSERT_TRUE(spinUntil([&] { return desktop.recording(); }, 5000));
    desktop.press(ScriptedDesktop::list({{"Alt", "J"}, {"Ctrl", "K"}, {"Ctrl", "Shift", "K"}}));
    ASSERT_TRUE(spinUntil([&] { return panel.recording() == 0; }, 5000));
    EXPECT_EQ(panel.row(1)->caps()->keys(), QStringList({"Alt", "J"}));
    EXPECT_EQ(panel.row(1)->button()->text(), "Change");
    // The restore button depends on the keys differing from the defaults: Alt+J in place of Ctrl+J
    // is enough to show it.
    ASSERT_TRUE(panel.resetButton()->isVisible());
    EXPECT_TRUE(panel.resetButton()->isEnabled());

    // While a row records, the restore button is there but disabled.
    click(panel.row(2)->button());
    EXPECT_FALSE(panel.resetButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return desktop.recording(); }, 5000));
    panel.cancelRecording();  // the application became inactive
    ASSERT_TRUE(spinUntil([&] { return panel.recording() == 0; }, 5000));
    // Enabled again because the cancelled recording left Alt+J in place, so there is still
    // something to restore.
    EXPECT_TRUE(panel.resetButton()->isEnabled());

    // Row 3 records shortcut 3.
    click(panel.row(3)->button());
    EXPECT_EQ(panel.recording(), 3);
    ASSERT_TRUE(spinUntil([&] { return desktop.recording(); }, 5000));
    desktop.press(ScriptedDesktop::list({{"Alt", "J"}, {"Ctrl", "K"}, {"Alt", "O"}}));
    ASSERT_TRUE(spinUntil([&] { return panel.recording() == 0; }, 5000));
    EXPECT_EQ(panel.row(3)->caps()->keys(), QStringList({"Alt", "O"}));

    click(panel.resetButton());
    ASSERT_TRUE(spinUntil([&] { return !panel.resetButton()->isVisible(); }, 5000));
    // The keys come from the answer to "resetHotkeys", which in this script is the default list.
    EXPECT_EQ(panel.keys(), kDefaultKeys);
}

// An answer with the wrong number of shortcuts is dropped as a whole. Both lists begin with Alt+J,
// which is not a default, so taking over even the first entry would change keys() and show the
// restore button.
TEST(ShortcutsPanel, IgnoresAnswersWithoutOneCombinationForEachShortcut) {
    // Two (a desktop program from before shortcut 3) or four shortcuts.
    for (const channels::Value& keys :
         {ScriptedDesktop::list({{"Alt", "J"}, {"Ctrl", "K"}}),
          ScriptedDesktop::list({{"Alt", "J"}, {"Ctrl", "K"}, {"Ctrl", "L"}, {"Alt", "M"}})}) {
        ScriptedDesktop desktop;
        // Has to come before loadKeys(), which asks for the keys once.
        desktop.setKeys(keys);
        DesktopHotkey hotkey(desktop.messenger, &desktop.executor);
        ShortcutsPanel panel(hotkey);
        panel.show();
        panel.loadKeys();
        ASSERT_TRUE(spinUntil([&] { return desktop.count("hotkeys") == 1; }, 5000));
        // An ignored answer changes nothing that could be waited for, so the test gives it 50 ms
        // to arrive and then checks that the defaults stand.
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(panel.keys(), kDefaultKeys);
        EXPECT_FALSE(panel.resetButton()->isVisible());
    }
}

// Covers three routes: the program takes the keys itself, a command is bound by hand, or the
// desktop's portal settings hold them. The route decides the explanation and whether a row can
// record.
TEST(ShortcutsPanel, TheCommandRouteSaysWhatToBindAndRecordsNothing) {
    ScriptedDesktop desktop;
    DesktopHotkey hotkey(desktop.messenger, &desktop.executor);
    ShortcutsPanel panel(hotkey);
    panel.rebuild(T("en"), "ja");
    panel.resize(680, 600);
    panel.show();
    EXPECT_TRUE(panel.routeText().isEmpty());  // keys the program takes itself: nothing to explain
    panel.setRoute(ShortcutRoute::command, "sway");
    const QString sway = panel.routeText();
    EXPECT_TRUE(sway.contains("Ctrl+J → quillara --shortcut 1")) << sway.toStdString();
    EXPECT_TRUE(sway.contains("Ctrl+K → quillara --shortcut 2")) << sway.toStdString();
    EXPECT_TRUE(sway.contains("bindsym ctrl+j exec quillara --shortcut 1")) << sway.toStdString();
    // The desktop owns the keys: no Change button, and a click on the caps records nothing.
    EXPECT_FALSE(panel.row(1)->button()->isVisible());
    click(panel.row(1)->caps());
    // Gives a recording call sent by mistake time to reach the desktop; without the wait, the zero
    // count below would prove little.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(panel.recording(), 0);
    EXPECT_EQ(desktop.count("recordHotkey"), 0);
    // Each desktop its own steps, in each UI language; shortcut 2 on the clipboard where it must.
    struct Case {
        const char* lang;
        const char* desktop;
        const char* step;
    } cases[] = {
        {"en", "GNOME", "Custom Shortcuts"},   {"en", "KDE", "Command or Script"},
        {"ko", "GNOME", "사용자 지정 단축키"}, {"ja", "KDE", "コマンドまたはスクリプト"},
        {"ja", "Hyprland", "キーボード設定"},
    };
    // The portal route: the desktop's settings hold the keys, nothing to bind by hand.
    panel.setRoute(ShortcutRoute::portal, "KDE");
    EXPECT_TRUE(panel.routeText().contains(T("en").routePortal()));
    EXPECT_FALSE(panel.routeText().contains("--shortcut"));
    // As on the command route, the rows offer no Change button, since the desktop holds the keys.
    EXPECT_FALSE(panel.row(2)->button()->isVisible());
    for (const Case& c : cases) {
        panel.rebuild(T(c.lang), "ja");
        // The third argument marks shortcut 2 as working on the clipboard only, which the text
        // must then say. The language is rebuilt before the route is set, so the first round also
        // moves the panel from the portal route back to the command route.
        panel.setRoute(ShortcutRoute::command, c.desktop, true);
        const QString text = panel.routeText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.step)))
            << c.lang << " " << c.desktop << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("quillara --shortcut 2")) << c.lang << " " << c.desktop;
        EXPECT_TRUE(text.contains(T(c.lang).routeClipboardOnly())) << c.lang << " " << c.desktop;
    }
}

// The panel does not ask for the permission itself: it calls the function it was given, once per
// click.
TEST(AxPanel, AllowAsksForThePermission) {
    int asked = 0;
    AxPanel panel([&] { ++asked; });
    panel.rebuild(T("ja"));
    panel.show();
    EXPECT_EQ(panel.button()->text(), T("ja").axAllow());
    click(panel.button());
    EXPECT_EQ(asked, 1);
}

TEST(ReadyDialog, GreetsWithTheShortcutsOrAsksForThePermission) {
    QWidget window;
    window.resize(560, 760);
    window.show();
    // Set before the dialog is created, and explicitly, so that the confetti does not depend on
    // the environment the test runs in.
    qputenv("QUILLARA_REDUCED_MOTION", "0");
    int asked = 0;
    // The dialog goes away by itself after its button is clicked, so it is held by a QPointer,
    // which turns null when the object is destroyed; a plain pointer would dangle. The `true` says
    // that the permission is there.
    QPointer<ReadyDialog> ready =
        ReadyDialog::celebrate(&window, T("en"), "Alt+J", "Ctrl+K", true, [&] { ++asked; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->body(), T("en").doneMac("Alt+J", "Ctrl+K"));
    EXPECT_EQ(ready->button()->text(), "Get started");
    EXPECT_EQ(ready->accessibleName(), "Get started");
    ASSERT_TRUE(ready->confetti());
    EXPECT_TRUE(ready->confetti()->running());
    EXPECT_EQ(ready->confetti()->bits().size(), 160u);
    EXPECT_LE(ready->card()->width(), 380);
    // A click on the backdrop does not close it; the button does.
    QTest::mouseClick(ready, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ready && ready->isVisible());
    click(ready->button());
    // Destruction may need the event loop, so it is waited for, not expected straight after the
    // click.
    ASSERT_TRUE(spinUntil([&] { return ready.isNull(); }, 2000));
    // With the permission in place the button only closes the dialog and asks for nothing.
    EXPECT_EQ(asked, 0);

    // Permission missing, animations turned off: doneAx, the Allow button, no confetti.
    qputenv("QUILLARA_REDUCED_MOTION", "1");
    ready = ReadyDialog::celebrate(&window, T("ko"), "Ctrl+J", "Ctrl+K", false, [&] { ++asked; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->body(), T("ko").doneAx());
    EXPECT_EQ(ready->button()->text(), T("ko").axAllow());
    EXPECT_EQ(ready->confetti(), nullptr);
    click(ready->button());
    // The callback runs within the click, so no wait is needed. The count went from 0 to 1 through
    // this second dialog alone.
    EXPECT_EQ(asked, 1);
    // Later tests in the process must not inherit the turned-off animations.
    qunsetenv("QUILLARA_REDUCED_MOTION");
}

TEST(Confetti, PiecesFlyUpFromTheSidesAndFadeAtTheEnd) {
    EXPECT_EQ(ConfettiPainter::opacity(0.0), 1.0);
    EXPECT_EQ(ConfettiPainter::opacity(2.6), 1.0);
    // The fade runs from 2.6 s to 3.2 s, so 2.9 s is its midpoint: (3.2 - 2.9) / 0.6 = 0.5. The
    // tolerance is for binary fractions that are not exact.
    EXPECT_NEAR(ConfettiPainter::opacity(2.9), 0.5, 1e-9);
    EXPECT_EQ(ConfettiPainter::opacity(3.2), 0.0);

    // A fixed seed gives the same pieces in every run, so a failure below can be repeated.
    QRandomGenerator rng(1);
    const auto bits = ConfettiPainter::makeBits(rng);
    ASSERT_EQ(bits.size(), 160u);
    const QSizeF area(400, 600);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const Bit& b = bits[i];
        // Sides alternate, even pieces on the left and odd ones on the right, which makes 80 of
        // each.
        EXPECT_EQ(b.left, i % 2 == 0);
        // Each range includes its lower bound and, for all but `delay` and `spin` alike, excludes
        // the upper one.
        EXPECT_TRUE(b.vx >= 0.25 && b.vx < 0.85 && b.vy >= 0.8 && b.vy < 1.45 && b.size >= 6 && b.size < 12 &&
                    b.delay >= 0 && b.delay < 0.25 && b.spin >= -7 && b.spin < 7);
        EXPECT_FALSE(ConfettiPainter::place(b, area, b.delay).visible);  // not before its delay
        // One microsecond after its delay a piece has hardly moved, so its place is the starting
        // point to within 0.1 pixels.
        const auto start = ConfettiPainter::place(b, area, b.delay + 1e-6);
        EXPECT_NEAR(start.centre.y(), 600, 0.1);  // from the bottom edge
        // The start is the left edge at 0 or the right edge at 400, shifted by a sway of up to 10
        // pixels that depends on the piece's phase.
        EXPECT_NEAR(start.centre.x(), b.left ? 10 * std::sin(b.phase) : 400 + 10 * std::sin(b.phase), 0.1);
        const auto later = ConfettiPainter::place(b, area, b.delay + 0.5);
        // y grows downwards, so a smaller value is higher up. Half a second in, even the slowest
        // piece must still be above the bottom edge.
        EXPECT_LT(later.centre.y(), 600);  // flying up
    }
    // Two showers are seeded differently.
    QRandomGenerator a = QRandomGenerator::securelySeeded(), c = QRandomGenerator::securelySeeded();
    EXPECT_NE(ConfettiPainter::makeBits(a)[0].vx, ConfettiPainter::makeBits(c)[0].vx);
}
