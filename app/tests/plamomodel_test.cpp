// PlamoModel against a real HTTP server on loopback: the disk check, every state transition, resume,
// the host's misbehaviours, cancel, digest sources and the address rules.
#include "app/plamomodel.h"
#include "app/modelfilecheck.h"
#include "app/tests/modeltestserver.h"
#include "app/tests/plamomodel_testing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

using namespace quillara;
using namespace quillara::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kSize = 3'000'017;  // a few chunks, not a multiple of any buffer size

// Whether the debug output holds exactly this line.
bool logLine(const QString& line) {
    // QStringList::contains compares whole entries, so a line that merely starts with the text
    // does not count. Use this where the complete message is known, and logHas where a fragment
    // has to do.
    return debugLog().contains(line);
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another. The
// debug log is the exception: it belongs to the process.
class PlamoModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the cases can rely on a
        // usable folder.
        ASSERT_TRUE(dir.isValid());
        // The log is one static list shared by the whole test program. Without clearing it, a line
        // written by an earlier test could satisfy a check in this one.
        debugLog().clear();
    }

    // The "plamo" folder does not exist at first: put() makes it for tests that plant files, and
    // otherwise the download has to create it.
    QString modelFile() const { return dir.path() + QStringLiteral("/plamo/") + QLatin1String(kPlamoFile); }
    QString partFile() const { return modelFile() + QStringLiteral(".part"); }

    // Settings for a download from `server` into this test's folder. A test that needs other
    // time-outs, a built-in digest or another report interval changes the returned copy before it
    // constructs the PlamoModel.
    PlamoModelOptions options(const ModelTestServer& server,
                              const QString& path = QStringLiteral("/model.gguf")) const {
        PlamoModelOptions o;
        o.modelFile = modelFile();
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while server.url() runs.
        o.url = QUrl(server.url(path.toLatin1().constData()));
        o.bytes = body.size();
        o.sha256.clear();  // the host's X-Linked-ETag decides, as with an unknown built-in digest
        // Far longer than any pause of a loopback transfer on a loaded machine; the cases about
        // time-outs set short ones of their own.
        o.responseTimeout = 10'000ms;
        o.chunkTimeout = 10'000ms;
        // No minimum time between progress reports: FreshDownloadGoesThroughEveryState needs at
        // least one in mid-transfer, and the cancel test waits for one above 0.1. The throttling
        // test sets an hour instead.
        o.progressInterval = 0ms;
        return o;
    }

    // Writes `bytes` as a file, making the folder.
    void put(const QString& path, const std::string& bytes) const {
        // The result needs no check of its own: if the folder could not be made, opening the file
        // below fails and reports it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // ASSERT_EQ returns from put() and not from the calling test, which goes on with the
        // failure recorded. The file is closed when `f` goes out of scope, so the data is on disk
        // once put() returns.
        ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }

    bool holdsBody(const QString& path) const { return fileBytes(path) == body.bytes(0, body.size()); }

    QTemporaryDir dir;
    // The servers take the address of this object. As a fixture member it outlives them, because
    // the locals of a test body are destroyed first.
    Body body{kSize, 7};
};

// Plants files, starts a PlamoModel over them and compares what its check reports. The status
// follows from the model file and its record, while the progress comes from the part: 500 of 1000
// bytes give 0.5 even beside a model of the wrong length, and 1500 of 1000 are capped at 1.0.
TEST_F(PlamoModelTest, CheckFindsStateOnDisk) {
    struct Case {
        const char* what;
        qint64 bytes;        // expected size
        // -1 stands for no file because 0 would be a valid length, that of an empty file.
        qint64 model, part;  // file lengths, -1 for none
        bool recorded;       // a download verified the model file
        PlamoStatus status;
        double progress;
    };
    const Case cases[] = {
        {"nothing there", 1000, -1, -1, false, PlamoStatus::absent, 0.0},
        {"a 1 000 000-byte part of the real file", kPlamoBytes, -1, 1'000'000, false, PlamoStatus::absent,
         1e6 / double(kPlamoBytes)},
        {"verified model of the exact size", 1000, 1000, -1, true, PlamoStatus::ready, 0.0},
        {"model of the exact size that no download verified", 1000, 1000, -1, false, PlamoStatus::absent,
         0.0},
        {"model of the wrong length", 1000, 999, -1, false, PlamoStatus::absent, 0.0},
        {"wrong-length model beside a half part", 1000, 1001, 500, false, PlamoStatus::absent, 0.5},
        {"part longer than the file", 1000, -1, 1500, false, PlamoStatus::absent, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case, so that the model, part or record of one row cannot change the result
        // of the next.
        QTemporaryDir d;
        const QString model = d.path() + QStringLiteral("/plamo/") + QLatin1String(kPlamoFile);
        if (c.model >= 0) put(model, std::string(std::size_t(c.model), 'm'));
        if (c.part >= 0) put(model + QStringLiteral(".part"), std::string(std::size_t(c.part), 'p'));
        if (c.recorded) {
            // Read after put() has closed the model file, since the record below must carry the
            // size and modification time the file ends up with.
            const QFileInfo info(model);
            // The record is one line: size, modification time in milliseconds since the epoch,
            // digest. The digest here is just 64 times "a" and does not belong to the content, yet
            // the case expects ready: the check at start goes by the record and does not hash the
            // file.
            put(model + QStringLiteral(".verified"), QStringLiteral("%1 %2 %3\n")
                                                         .arg(info.size())
                                                         .arg(info.lastModified().toMSecsSinceEpoch())
                                                         .arg(QString(64, QLatin1Char('a')))
                                                         .toStdString());
        }
        PlamoModelOptions o;
        o.modelFile = model;
        o.bytes = c.bytes;
        PlamoModel m(o);
        // Holds right after construction, before the event loop has run: the result of the check
        // arrives later, and until then the state must not claim anything about the disk.
        EXPECT_EQ(m.state().status, PlamoStatus::checking);
        waitForCheck(m);
        EXPECT_EQ(m.state().status, c.status);
        EXPECT_NEAR(m.state().progress, c.progress, 1e-9);
        // Set for a file of exactly the expected size without a record. A file of 999 or 1001
        // bytes instead of 1000 cannot be the model, so it does not count as unverified.
        EXPECT_EQ(m.unverifiedFile(), c.model == c.bytes && !c.recorded);
    }
}

TEST_F(PlamoModelTest, CheckRemovesOtherModelFilesOnly) {
    const QString folder = dir.path() + QStringLiteral("/plamo/");
    // Earlier model versions and their downloads go; the user's other files stay, even with
    // ".gguf" inside the name.
    const QStringList doomed = {"plamo-2-translate.gguf", "old.gguf.part"};
    // After the current model and its part come near misses: the suffix in the middle of the name,
    // no dot before "gguf", something after ".part", and capitals, which show that the match is
    // case-sensitive.
    const QStringList kept = {QLatin1String(kPlamoFile),
                              QLatin1String(kPlamoFile) + ".part",
                              "notes.txt",
                              "notes.gguf.txt",
                              "x.gguf.bak",
                              "gguf",
                              "model.gguf.part.old",
                              "OLD.GGUF"};
    for (const QString& name : doomed + kept) put(folder + name, "x");
    PlamoModelOptions o;
    o.modelFile = modelFile();
    // The planted model file holds one byte, so it has the wrong length too. The check must leave
    // it alone all the same; replacing it is the job of a download.
    o.bytes = 1000;
    PlamoModel m(o);
    waitForCheck(m);
    for (const QString& name : doomed) EXPECT_FALSE(QFile::exists(folder + name)) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString();
}

// A small well-formed GGUF file: one metadata pair (the alignment), one F32 tensor of 8 values.
std::string smallGguf(std::uint64_t kvCount = 1, std::uint64_t keyLength = 17) {
    std::string g;
    // Appends the lowest `bytes` bytes of a number, lowest first, as GGUF stores them: 17 in 8
    // bytes becomes 0x11 followed by seven zero bytes.
    auto num = [&g](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) g.push_back(char((v >> (8 * i)) & 0xFF));
    };
    g += "GGUF";
    num(3, 4);        // version
    num(1, 8);        // tensors
    // The two parameters go into the file unchecked, while the content stays one pair with a
    // 17-character key. Any other value therefore makes a header that lies about what follows.
    num(kvCount, 8);  // metadata pairs
    num(keyLength, 8);
    g += "general.alignment";
    num(4, 4);  // u32
    num(32, 4);
    // Length of the tensor name that follows; GGUF strings carry a 64-bit length and no
    // terminator.
    num(1, 8);
    g += "t";
    num(1, 4);  // dimensions
    num(8, 8);
    num(0, 4);  // F32
    num(0, 8);  // offset
    // Tensor data starts at a multiple of the alignment, 32. With the default arguments the header
    // ends at 90 bytes, (90 + 31) / 32 * 32 gives 96, and the data brings the file to 128.
    g.resize((g.size() + 31) / 32 * 32, '\0');
    g += std::string(32, '\1');  // 8 x 4 bytes of data
    return g;
}

// The model file diagnosis on every cut of a small GGUF file and on headers whose counts and
// lengths lie: always an answer, quickly, and "truncated" for any file shorter than its header says.
TEST_F(PlamoModelTest, ModelFileDiagnosisOfBrokenHeaders) {
    const QString file = dir.filePath(QStringLiteral("m.gguf"));
    const std::string good = smallGguf();
    put(file, good);
    // Whole and readable, but without the metadata of a model the library can run.
    EXPECT_TRUE(plamoModelFileProblem(file).contains("names no model architecture"));
    const std::string model = fileBytes(QStringLiteral(QUILLARA_TEST_MODEL));
    // Stops here if the sample model cannot be read, because the next two checks would otherwise
    // be made on an empty file.
    ASSERT_FALSE(model.empty());
    put(file, model);
    // An empty string is the answer for a file without a problem.
    EXPECT_EQ(plamoModelFileProblem(file), QString());
    // The file is whole by its own header, so asking for one byte more can be noticed only by
    // comparing the length with the expected size.
    EXPECT_TRUE(plamoModelFileProblem(file, qint64(model.size()) + 1).contains("not the expected size"));
    put(file, good);
    // Tries each length from 0 to 127 of the 128-byte file. Cuts in the padding or in the last 32
    // bytes leave the header complete, so the diagnosis must also compare the end of the tensor
    // data with the file length.
    for (std::size_t n = 0; n < good.size(); ++n) {
        put(file, good.substr(0, n));
        const QString problem = plamoModelFileProblem(file);
        // With 1 to 3 bytes the four-byte "GGUF" mark is itself incomplete, so the file cannot be
        // recognised; from 4 bytes on it can, and the answer must be that it was cut.
        const char* expected = n == 0 ? "empty" : n < 4 ? "not a GGUF" : "truncated";
        EXPECT_TRUE(problem.contains(QLatin1String(expected))) << n << ": " << problem.toStdString();
    }
    // Values chosen to upset careless 64-bit arithmetic. 2^62 pairs times 4 bytes wraps round to
    // 0, and adding a length of 2^64 - 1 to a position gives the position minus one, so a plain
    // "position + length <= size" would accept it. 2^40 does not wrap but is far too much to
    // allocate.
    const std::pair<const char*, std::string> lies[] = {
        {"more pairs than the file holds", smallGguf(std::uint64_t(1) << 62)},
        {"a key longer than the file", smallGguf(1, std::uint64_t(1) << 40)},
        {"a key length past 2^63", smallGguf(1, ~std::uint64_t(0))},
    };
    for (const auto& [what, bytes] : lies) {
        put(file, bytes);
        EXPECT_TRUE(plamoModelFileProblem(file).contains("truncated")) << what;
    }
    EXPECT_EQ(plamoModelFileProblem(dir.filePath(QStringLiteral("none.gguf"))), QString())
        << "a missing file is reported by the callers";
}

TEST_F(PlamoModelTest, FreshDownloadGoesThroughEveryState) {
    ModelTestServer server(&body, body.sha256());
    PlamoModel m(options(server));
    StateLog states(m);
    ASSERT_TRUE(runDownload(m));

    // Five is the least that includes a real progress report: absent, downloading at 0.0, one more
    // downloading, verifying, ready. It also keeps the index size() - 2 below in range.
    ASSERT_GE(states.size(), 5u);
    EXPECT_EQ(states.at(0), (PlamoModelState{PlamoStatus::absent, 0.0}));
    EXPECT_EQ(states.at(1), (PlamoModelState{PlamoStatus::downloading, 0.0}));
    double last = 0;
    // Covers the downloading states between the first entry and the last two. Progress may repeat
    // but must not go back. Writing i + 2 < size() avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 2 < states.size(); ++i) {
        EXPECT_EQ(states.at(i).status, PlamoStatus::downloading);
        EXPECT_GE(states.at(i).progress, last);
        last = states.at(i).progress;
    }
    EXPECT_GT(last, 0.0);
    EXPECT_EQ(states.at(states.size() - 2), (PlamoModelState{PlamoStatus::verifying, 1.0}));
    EXPECT_EQ(states.last(), (PlamoModelState{PlamoStatus::ready, 0.0}));

    EXPECT_TRUE(holdsBody(modelFile()));
    EXPECT_FALSE(QFile::exists(partFile()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // An empty range means that the file was asked for from its beginning, as it must be when
    // there is no part.
    EXPECT_EQ(requests[0].range, "");
    EXPECT_TRUE(logHas("X-Linked-ETag"));
    EXPECT_TRUE(m.lastError().isEmpty());

    // Ready is final: another download does nothing.
    const std::size_t seen = states.size();
    m.download();
    EXPECT_EQ(states.size(), seen);
    EXPECT_EQ(server.requests().size(), 1u);
}

// The part holds offsets 0 to 999,999, so the next byte wanted is number 1,000,000. One less would
// repeat a byte and one more would leave a gap; both would spoil the digest.
TEST_F(PlamoModelTest, ResumesFromTheExactByte) {
    put(partFile(), body.bytes(0, 1'000'000));
    ModelTestServer server(&body, body.sha256());
    PlamoModel m(options(server));
    waitForCheck(m);
    // The check alone already reports the part, about 0.333, before any request is made.
    EXPECT_NEAR(m.state().progress, 1e6 / double(kSize), 1e-9);
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::ready);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].range, "bytes=1000000-");
    EXPECT_TRUE(holdsBody(modelFile()));
}

// In the first case the server sends the file from the start although a range was asked for;
// appending that to the part would give 4,000,017 bytes. In the second the part is 4 bytes longer
// than the file, so there is no rest to ask for.
TEST_F(PlamoModelTest, PartsThatCannotBeResumedStartOver) {
    struct Case {
        const char* what;
        std::string part;
        Fault fault;
    };
    const Case cases[] = {
        {"server ignores the range", body.bytes(0, 1'000'000), {Fault::ignoreRange}},
        {"part longer than the file", body.bytes(0, kSize) + "tail", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(partFile(), c.part);
        // A model left by the previous case could be found ready, and then download() would do
        // nothing.
        QFile::remove(modelFile());
        ModelTestServer server(&body, body.sha256());
        server.script({c.fault});
        PlamoModel m(options(server));
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::ready);
        EXPECT_TRUE(holdsBody(modelFile()));
    }
}

// A part of full length needs no body, just a digest to compare with. Both blocks share one
// server: the first must leave its request list empty, so the single request counted in the second
// is its own.
TEST_F(PlamoModelTest, CompletePartIsVerifiedWithoutTheBody) {
    ModelTestServer server(&body, body.sha256());
    {
        SCOPED_TRACE("built-in digest: no network at all");
        put(partFile(), body.bytes(0, kSize));
        auto o = options(server);
        o.sha256 = QString::fromStdString(body.sha256()).toUpper();  // compared case-insensitively
        PlamoModel m(o);
        StateLog states(m);
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(states.last().status, PlamoStatus::ready);
        // The downloading state is still reported, already at 1.0, so that listeners see the usual
        // sequence even though nothing is transferred.
        EXPECT_EQ(states.at(1), (PlamoModelState{PlamoStatus::downloading, 1.0}));
        EXPECT_EQ(states.at(2), (PlamoModelState{PlamoStatus::verifying, 1.0}));
        EXPECT_TRUE(server.requests().empty());
        EXPECT_TRUE(holdsBody(modelFile()));
        EXPECT_TRUE(logHas("built-in SHA-256"));
    }
    // The second block needs a model that is not in place; with the file from the first one there
    // would be nothing left to do.
    QFile::remove(modelFile());
    {
        SCOPED_TRACE("no built-in digest: only the host's headers");
        put(partFile(), body.bytes(0, kSize));
        PlamoModel m(options(server));
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::ready);
        ASSERT_EQ(server.requests().size(), 1u);
        // HEAD brings the X-Linked-ETag header without the 3 MB body that is already on disk.
        EXPECT_EQ(server.requests()[0].method, "HEAD");
        EXPECT_TRUE(holdsBody(modelFile()));
    }
}

// An error status fails the download with the status and the address in its message. The part
// stays for a resume, except after 416: the host cannot serve the rest from where the part ends,
// so resuming would fail the same way on every retry, and the part goes.
TEST_F(PlamoModelTest, HttpErrorsFailAndSayWhatTheServerAnswered) {
    struct Case {
        int code;
        bool partKept;
        const char* says;
    };
    const Case cases[] = {
        {404, true, "the server answered 404 Not Found for "},
        {500, true, "the server answered 500 Internal Server Error for "},
        {403, true, "the server answered 403 Forbidden for "},
        {416, false, "the server cannot resume the download (416 Range Not Satisfiable for "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        debugLog().clear();
        put(partFile(), body.bytes(0, 4096));
        ModelTestServer server(&body, body.sha256());
        server.script({{Fault::status, 0, c.code}});
        PlamoModel m(options(server));
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::failed);
        // The progress after a failure describes what a resume can use: 4096 of 3,000,017 bytes,
        // about 0.0014, or 0.0 once the part is gone.
        EXPECT_NEAR(m.state().progress, c.partKept ? 4096.0 / double(kSize) : 0.0, 1e-9);
        EXPECT_TRUE(m.lastError().startsWith(QLatin1String(c.says))) << m.lastError().toStdString();
        EXPECT_TRUE(m.lastError().contains(server.url())) << m.lastError().toStdString();
        EXPECT_EQ(m.lastFailure(), PlamoFailure::refused);
        EXPECT_EQ(m.lastHttpStatus(), c.code);
        EXPECT_TRUE(logHas(QStringLiteral("[plamo] download failed: plamo %1: ").arg(c.code)));
        // fileBytes() gives an empty string for a missing file, so this one line covers both the
        // kept and the deleted part.
        EXPECT_EQ(fileBytes(partFile()), c.partKept ? body.bytes(0, 4096) : std::string());
        EXPECT_FALSE(QFile::exists(modelFile()));
    }
}

TEST_F(PlamoModelTest, BrokenTransfersFailThenResume) {
    // The stalls last far longer than the time-outs (a stalled server thread ends when the server
    // stops), and the time-outs far longer than any pause of a healthy loopback transfer.
    constexpr auto kTimeout = 2000ms;
    // Fifteen times the 2 s time-out, so a stall cannot end by itself before the time-out strikes.
    constexpr int kStallMs = 30'000;
    struct Case {
        const char* what;
        Fault fault;
        std::int64_t sent;  // body bytes the server sends before the fault
        const char* error;  // the failure's description (a prefix when it ends in ':')
    };
    const Case cases[] = {
        {"connection closed mid-body", {Fault::closeAfter, 1'234'567}, 1'234'567, "network:"},
        {"stall before the response",
         {Fault::stallHeaders, 0, 0, kStallMs},
         0,
         "timeout: no response within 2 s"},
        {"stall mid-body", {Fault::stallAfter, 500'000, 0, kStallMs}, 500'000, "timeout: no data for 2 s"},
        {"short file", {Fault::shorter, 2'000'000}, 2'000'000, "size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debugLog().clear();
        // Each case must begin without a part: a leftover would turn the request into a resume,
        // and the length kept would no longer equal the bytes sent.
        QFile::remove(partFile());
        ModelTestServer server(&body, body.sha256());
        server.script({c.fault});
        auto o = options(server);
        // The short time-outs go to the stalling cases alone. The others keep 10 s, so that a slow
        // machine does not make them fail with a timeout message in place of the error they are
        // about.
        if (c.fault.kind == Fault::stallHeaders || c.fault.kind == Fault::stallAfter)
            o.responseTimeout = o.chunkTimeout = kTimeout;
        PlamoModel m(o);
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::failed);
        const QString error = QLatin1String(c.error);
        // The text after "network:" comes from Qt and may differ between versions, so just the
        // start is compared. The other messages are built from known values and must match in
        // full.
        if (error.endsWith(QLatin1Char(':'))) {
            EXPECT_TRUE(m.lastError().startsWith(error)) << m.lastError().toStdString();
        } else {
            EXPECT_EQ(m.lastError(), error);
        }
        EXPECT_TRUE(logLine("[plamo] download failed: " + m.lastError()));
        if (c.fault.kind == Fault::shorter) {
            EXPECT_TRUE(logLine("[plamo] size check: 2000000 of 3000017 bytes"));
        }

        // What is kept is exactly what was written: a prefix of the file. When the connection
        // breaks, Qt may drop bytes it had received but not yet handed over, so the part can be
        // shorter than what was sent; otherwise it holds all of it.
        const qint64 kept = QFileInfo(partFile()).size();
        if (c.fault.kind == Fault::closeAfter) {
            EXPECT_GT(kept, 0);
            EXPECT_LE(kept, c.sent);
        } else {
            // This also holds for the stall before the response: nothing was sent, and
            // QFileInfo::size() is 0 for a missing file as well as for an empty one.
            EXPECT_EQ(kept, c.sent);
        }
        EXPECT_EQ(fileBytes(partFile()), body.bytes(0, kept));
        EXPECT_NEAR(m.state().progress, double(kept) / double(kSize), 1e-9);
        EXPECT_FALSE(QFile::exists(modelFile()));

        // The next download (here after a restart) resumes from what is there; the server now
        // behaves and sends the rest.
        PlamoModel again(options(server));
        ASSERT_TRUE(runDownload(again));
        EXPECT_EQ(again.state().status, PlamoStatus::ready) << again.lastError().toStdString();
        // With nothing kept, the request must carry no range at all. Otherwise the first missing
        // offset equals the length of the part, for example "bytes=500000-" after the stall in the
        // middle of the body.
        EXPECT_EQ(server.requests().back().range, kept ? "bytes=" + std::to_string(kept) + "-" : "");
        EXPECT_TRUE(holdsBody(modelFile()));
        // Otherwise the next case would find a finished model where it expects a failed download
        // to have left none.
        QFile::remove(modelFile());
    }
}

TEST_F(PlamoModelTest, OverlongBodyIsCutAtTheExpectedSize) {
    ModelTestServer server(&body, body.sha256());
    server.script({{Fault::longer, 5'000'000}});
    PlamoModel m(options(server));
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::failed);
    EXPECT_EQ(m.lastError(), "size");
    EXPECT_TRUE(logLine("[plamo] download failed: size"));
    // An upper bound, because the surplus must not reach the disk: a part longer than the file
    // could not be resumed. How much was written before the failure is left open.
    EXPECT_LE(QFileInfo(partFile()).size(), kSize);
    EXPECT_FALSE(QFile::exists(modelFile()));
}

TEST_F(PlamoModelTest, DigestMismatchDeletesThePart) {
    ModelTestServer server(&body, body.sha256());
    // One wrong byte at offset 2,000,000 leaves the length right, so the size check passes and the
    // digest is the one thing that can tell.
    server.script({{Fault::wrongByte, 2'000'000}});
    PlamoModel m(options(server));
    StateLog states(m);
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(states.at(states.size() - 2).status, PlamoStatus::verifying);
    // Nothing is left of the file, so the progress says 0.0.
    EXPECT_EQ(m.state(), (PlamoModelState{PlamoStatus::failed, 0.0}));
    EXPECT_EQ(m.lastError(), "sha256");
    EXPECT_TRUE(logLine("[plamo] download failed: sha256"));
    EXPECT_TRUE(logHas(QString::fromStdString(" instead of " + body.sha256())));
    // The digest does not say which byte is wrong. If the part stayed, a later download would
    // verify the same bytes and fail in the same way each time.
    EXPECT_FALSE(QFile::exists(partFile()));
    EXPECT_FALSE(QFile::exists(modelFile()));

    ASSERT_TRUE(runDownload(m));  // starts from zero
    EXPECT_EQ(m.state().status, PlamoStatus::ready);
    // The script held a single fault, so this second request gets the proper file, and it asks for
    // all of it.
    EXPECT_EQ(server.requests().back().range, "");
    EXPECT_TRUE(holdsBody(modelFile()));
}

// Where the reference digest comes from. Without a usable one the download fails even though the
// bytes are right, since an unchecked file must never be installed. A built-in digest takes
// precedence over the host's.
TEST_F(PlamoModelTest, DigestSources) {
    const std::string wrong(64, 'a');
    struct Case {
        const char* what;
        std::string hostDigest;  // X-Linked-ETag sent by the server
        bool builtIn;            // whether the right digest is configured
        PlamoStatus status;
        const char* logged;
    };
    // A SHA-256 has 64 hex digits, so the 40-digit id must be treated like no digest at all. In
    // the last case the host's value has the right form but the wrong content: comparing with it
    // would fail the download.
    const Case cases[] = {
        {"host states nothing, none built in", "", false, PlamoStatus::failed,
         "[plamo] download failed: sha256"},
        {"host states a git id, not a SHA-256", std::string(40, 'b'), false, PlamoStatus::failed,
         "[plamo] download failed: sha256"},
        {"built-in digest wins over the host's", wrong, true, PlamoStatus::ready,
         "[plamo] verifying against the built-in SHA-256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debugLog().clear();
        QFile::remove(modelFile());
        QFile::remove(partFile());
        ModelTestServer server(&body, c.hostDigest);
        auto o = options(server);
        if (c.builtIn) o.sha256 = QString::fromStdString(body.sha256());
        PlamoModel m(o);
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, c.status) << m.lastError().toStdString();
        EXPECT_TRUE(logLine(QLatin1String(c.logged)));
        EXPECT_EQ(QFile::exists(modelFile()), c.status == PlamoStatus::ready);
    }
}

TEST_F(PlamoModelTest, WrongLengthModelIsReplaced) {
    // A wrong length is enough to rule the file out, so the state is absent and not an error, and
    // the download puts the verified file in its place.
    put(modelFile(), "an older, shorter file");
    ModelTestServer server(&body, body.sha256());
    PlamoModel m(options(server));
    waitForCheck(m);
    EXPECT_EQ(m.state().status, PlamoStatus::absent);
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::ready);
    EXPECT_TRUE(holdsBody(modelFile()));
    EXPECT_FALSE(QFile::exists(partFile()));
}

// A file of the right size that no download verified is not called ready; a download checks it:
// the model itself is kept without fetching its body again, anything else is replaced by the
// download, and a later start finds it ready by its record.
TEST_F(PlamoModelTest, FileNoDownloadVerifiedIsCheckedThenKeptOrReplaced) {
    struct Case {
        const char* what;
        bool isTheModel;
        std::size_t bodyRequests;  // GET requests for the body
    };
    const Case cases[] = {
        {"the model, copied in by hand", true, 0},
        {"another file of the same size", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a record behind. The second plants another file under the same
        // name and needs it to count as unverified.
        QFile::remove(QStringLiteral("%1.verified").arg(modelFile()));
        // Both files have exactly the expected size, so nothing short of hashing the content tells
        // them apart.
        put(modelFile(),
            c.isTheModel ? body.bytes(0, body.size()) : std::string(std::size_t(body.size()), 'x'));
        ModelTestServer server(&body, body.sha256());
        {
            // This instance is gone before `again` is created below, so whatever makes the file
            // ready there must have been left on disk, as after a restart.
            PlamoModel m(options(server));
            waitForCheck(m);
            EXPECT_EQ(m.state().status, PlamoStatus::absent);
            EXPECT_TRUE(m.unverifiedFile());
            ASSERT_TRUE(runDownload(m));
            EXPECT_EQ(m.state().status, PlamoStatus::ready) << m.lastError().toStdString();
            EXPECT_TRUE(holdsBody(modelFile()));
            EXPECT_FALSE(QFile::exists(partFile()));
        }
        std::size_t gets = 0;
        // Counts GET alone: with no built-in digest the host may still be asked for its headers,
        // which fetches no body.
        for (const auto& r : server.requests()) gets += r.method == "GET";
        EXPECT_EQ(gets, c.bodyRequests);
        // No download is started here: ready has to come from the disk check, by the record the
        // first instance wrote.
        PlamoModel again(options(server));
        waitForCheck(again);
        EXPECT_EQ(again.state().status, PlamoStatus::ready) << "the record of the verified file";
    }
}

TEST_F(PlamoModelTest, CancelKeepsThePartForResume) {
    ModelTestServer server(&body, body.sha256());
    server.setRate(4'000'000);  // slow enough to cancel in the middle
    PlamoModel m(options(server));
    StateLog states(m);
    // Cancels from inside the state signal, so cancel() must cope with being called while
    // PlamoModel is reporting progress. After it the status is no longer downloading, which keeps
    // the handler from acting again.
    QObject::connect(&m, &PlamoModel::stateChanged, [&m](PlamoModelState s) {
        if (s.status == PlamoStatus::downloading && s.progress > 0.1) {
            EXPECT_TRUE(m.cancel());
        }
    });
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::absent);
    EXPECT_GT(m.state().progress, 0.1);
    EXPECT_LT(m.state().progress, 1.0);
    const qint64 kept = QFileInfo(partFile()).size();
    // The reported progress and the file must agree after a cancel, since the next request is
    // computed from the length of the part.
    EXPECT_NEAR(m.state().progress, double(kept) / double(kSize), 1e-9);
    EXPECT_EQ(fileBytes(partFile()), body.bytes(0, kept));

    // Must come before the second download: that one resumes above 0.1, so the handler would
    // cancel it at its first report. The call drops all connections to this signal, not just that
    // handler.
    QObject::disconnect(&m, &PlamoModel::stateChanged, nullptr, nullptr);
    server.setRate(0);
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::ready);
    EXPECT_EQ(server.requests().back().range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_TRUE(holdsBody(modelFile()));
}

TEST_F(PlamoModelTest, CancelStopsAStalledRequestAtOnceButNotTheDigest) {
    ModelTestServer server(&body, body.sha256());
    // The stall lasts 20 s, the time-out is 30 s and the wait below gives up after 15 s. Neither
    // of the first two can end the download in time, so if it finishes, the cancel did it.
    server.script({{Fault::stallHeaders, 0, 0, 20'000}});
    auto o = options(server);
    o.responseTimeout = 30'000ms;
    PlamoModel m(o);
    m.download();
    // Passing &m as the context drops the timer's call if the object is destroyed first.
    QTimer::singleShot(100, &m, [&m] { m.cancel(); });
    ASSERT_TRUE(waitFinished(m, 15'000));  // long before the 30 s time-out
    // A cancel is not a failure: the state goes back to absent, the error stays empty, and with no
    // bytes received the progress is 0.0.
    EXPECT_EQ(m.state(), (PlamoModelState{PlamoStatus::absent, 0.0}));
    EXPECT_TRUE(m.lastError().isEmpty());

    // While verifying, cancel changes nothing.
    QObject::connect(&m, &PlamoModel::stateChanged, [&m](PlamoModelState s) {
        // The download must still end ready: once all bytes are there, the digest runs to its end
        // whatever cancel() is told.
        if (s.status == PlamoStatus::verifying) m.cancel();
    });
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::ready);
}

TEST_F(PlamoModelTest, OneDownloadAtATimeAndProgressIsThrottled) {
    ModelTestServer server(&body, body.sha256());
    auto o = options(server);
    // One hour, far longer than the test, so any report between the first downloading state and
    // verifying would be a break of the interval. Changes of status are not held back by it.
    o.progressInterval = 3'600'000ms;
    PlamoModel m(o);
    StateLog states(m);
    m.download();
    m.download();  // ignored: already downloading
    ASSERT_TRUE(waitFinished(m, 20'000));
    EXPECT_EQ(server.requests().size(), 1u);
    // absent, downloading 0.0, verifying, ready: no progress report within the hour.
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states.at(1), (PlamoModelState{PlamoStatus::downloading, 0.0}));
    EXPECT_EQ(states.last().status, PlamoStatus::ready);
}

TEST_F(PlamoModelTest, RedirectsFollowOnlySafeTargets) {
    // Since this host states no digest, a download that took the digest from the final answer, not
    // from the first host's, would fail to verify.
    ModelTestServer storage(&body, "");  // the storage host sends no digest, like a CDN
    {
        SCOPED_TRACE("hub redirects to its storage; the digest comes from the hub's answer");
        // An odd length, so that the range seen by the storage host can have come from this part
        // and nothing else.
        put(partFile(), body.bytes(0, 777));
        ModelTestServer hub(&body, body.sha256());
        hub.script({{Fault::redirect, 0, 0, 0, storage.url().toStdString()}});
        PlamoModel m(options(hub));
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::ready) << m.lastError().toStdString();
        ASSERT_EQ(storage.requests().size(), 1u);
        EXPECT_EQ(storage.requests()[0].range, "bytes=777-");  // the range goes along
        EXPECT_TRUE(holdsBody(modelFile()));
    }
    struct Case {
        const char* what;
        std::string location;
        int tls;  // TLS handshakes the storage host should see
    };
    // The name in the first target ends in ".invalid", which is reserved and never resolves. The
    // second points to the storage server's own port, where the TLS handshake is counted although
    // the download is still expected to fail.
    const Case cases[] = {
        {"plain HTTP off loopback", "http://example.invalid/model.gguf", 0},
        {"HTTPS is followed", "https://127.0.0.1:" + std::to_string(storage.port()) + "/model.gguf", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(modelFile());
        ModelTestServer hub(&body, body.sha256());
        hub.script({{Fault::redirect, 0, 0, 0, c.location}});
        // The counter runs on over all cases, so the difference is compared. It is a lower bound,
        // as the client may try the handshake more than once.
        const int before = storage.tlsAttempts();
        PlamoModel m(options(hub));
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::failed);
        EXPECT_GE(storage.tlsAttempts() - before, c.tls);
        if (c.tls == 0) {
            // The wording separates a refusal from a redirect that was followed and then failed
            // for want of a host.
            EXPECT_TRUE(m.lastError().startsWith(QLatin1String("redirect refused")));
        }
        EXPECT_FALSE(QFile::exists(modelFile()));
    }
}

// The limit is ten redirects. With ten, the host sees those ten requests and an eleventh for the
// file. With eleven, it sees eleven as well, but the last answer is one redirect too many and no
// twelfth request follows.
TEST_F(PlamoModelTest, RedirectsAreCountedAndNeedATarget) {
    struct Case {
        const char* what;
        int redirects;         // answered before the file
        bool withTarget;       // whether they say where to go
        std::size_t requests;  // requests the host sees
        const char* error;     // empty: the download succeeds
    };
    const Case cases[] = {
        {"ten redirects are followed", 10, true, 11, ""},
        {"the eleventh is not", 11, true, 11, "too many redirects"},
        {"a redirect without a target is an unexpected status", 1, false, 1, "the server answered 302 Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(modelFile());
        QFile::remove(partFile());
        ModelTestServer hub(&body, body.sha256());
        const std::string target = c.withTarget ? hub.url().toStdString() : std::string();
        // One copy of the fault for each redirect, taken up one per request; after the last, the
        // server sends the file. The target is the hub itself, so a single server counts all
        // requests.
        hub.script(std::vector<Fault>(std::size_t(c.redirects), Fault{Fault::redirect, 0, 0, 0, target}));
        PlamoModel m(options(hub));
        ASSERT_TRUE(runDownload(m));
        // *c.error is the first character of the text, so it is false exactly for the empty
        // string, which marks the cases that succeed.
        EXPECT_TRUE(*c.error ? m.lastError().startsWith(QLatin1String(c.error)) : m.lastError().isEmpty())
            << m.lastError().toStdString();
        EXPECT_EQ(m.state().status, *c.error ? PlamoStatus::failed : PlamoStatus::ready);
        EXPECT_EQ(hub.requests().size(), c.requests);
        EXPECT_EQ(QFile::exists(modelFile()), !*c.error);
    }
}

TEST_F(PlamoModelTest, AddressesAndFolders) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {kPlamoUrl, true},
        {"https://example.com/x.gguf", true},
        {"http://127.0.0.1:8080/model.gguf", true},
        {"http://127.9.9.9/model.gguf", true},
        {"http://[::1]:8080/model.gguf", true},
        {"http://localhost/model.gguf", true},
        {"http://example.com/model.gguf", false},
        {"http://10.0.0.1/model.gguf", false},
        {"http://127.0.0.1.example.com/model.gguf", false},
        {"ftp://127.0.0.1/model.gguf", false},
        {"file:///tmp/model.gguf", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowedModelSource(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    // Pins the built-in address part by part, so that a change to the constant has to be made here
    // as well.
    const QUrl product(QString::fromLatin1(kPlamoUrl));
    EXPECT_EQ(product.scheme(), "https");
    EXPECT_EQ(product.host(), "huggingface.co");
    EXPECT_EQ(product.path(),
              "/pfnet/plamo-3-translate-2b-GGUF/resolve/main/plamo-3-translate-2b-Q4_K_M.gguf");

    EnvGuard url(kPlamoUrlEnv), data(kPlamoDataDirEnv), xdg("XDG_DATA_HOME");
    qunsetenv(kPlamoUrlEnv);
    EXPECT_EQ(plamoSourceUrl(), product);
    qputenv(kPlamoUrlEnv, "http://example.com/model.gguf");
    QString error;
    // A refused override yields an empty address and an error naming the variable; it does not
    // fall back to the built-in address.
    EXPECT_TRUE(plamoSourceUrl(&error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String(kPlamoUrlEnv)));
    {
        SCOPED_TRACE("a refused override makes no request");
        ModelTestServer server(&body, body.sha256());
        // The address is left at its default, so the override still set in the environment
        // applies, and the download must fail with the very text that plamoSourceUrl() gave.
        PlamoModelOptions o;
        o.modelFile = modelFile();
        PlamoModel m(o);
        ASSERT_TRUE(runDownload(m));
        EXPECT_EQ(m.state().status, PlamoStatus::failed);
        EXPECT_EQ(m.lastError(), error);
    }

    qunsetenv(kPlamoDataDirEnv);
    qputenv("XDG_DATA_HOME", (dir.path() + "/xdg").toUtf8());
    EXPECT_EQ(plamoModelFile(), dir.path() + "/xdg/Quillara/plamo/" + kPlamoFile);
    // XDG_DATA_HOME is still set here, so this also shows that the program's own variable wins.
    // Its folder is used directly, without the "Quillara" level.
    qputenv(kPlamoDataDirEnv, (dir.path() + "/data").toUtf8());
    EXPECT_EQ(plamoModelFile(), dir.path() + "/data/plamo/" + kPlamoFile);
}

TEST_F(PlamoModelTest, UnwritableFolderFails) {
    // A plain file in the folder's place makes creating it fail for any user, whereas removed
    // write permission would not stop a test run as root.
    put(dir.path() + "/plamo", "a file where the folder should be");
    ModelTestServer server(&body, body.sha256());
    PlamoModel m(options(server));
    ASSERT_TRUE(runDownload(m));
    EXPECT_EQ(m.state().status, PlamoStatus::failed);
    EXPECT_TRUE(m.lastError().startsWith(QLatin1String("cannot create the folder")));
    // The folder is made before the network is used, so a download that could not be stored costs
    // no request.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
