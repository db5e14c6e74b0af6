// Reliability run: a 50 MB model file fetched through 100 injected faults in a row. Every attempt
// but the last meets a fault chosen to make it fail from where the previous one left off; the run
// must end with a verified file byte-identical to the source, and no state change may ever see a
// model file in place that is not the verified one.
#include "app/plamomodel.h"
#include "app/tests/modeltestserver.h"
#include "app/tests/plamomodel_testing.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

using namespace quillara;
using namespace quillara::test;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kSize = 50 * 1000 * 1000 + 3;
constexpr int kFaults = 100;
// Short enough to keep the run brief, long enough that a loaded machine seldom trips it on a healthy
// transfer; a stall outlasts it ten times over, so that it always bites.
constexpr auto kTimeout = 500ms;
constexpr int kStallMs = 5000;

// A fault that makes an attempt fail given `have` bytes already in the ".part" file.
Fault bitingFault(std::mt19937_64& rng, std::int64_t have, std::string* name) {
    auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    const std::int64_t remaining = kSize - have;
    if (remaining == 0) {  // only the host's headers are asked for
        *name = "stall-head";
        return {Fault::stallHeaders, 0, 0, kStallMs};
    }
    Fault f;
    switch (pick(0, 7)) {
        case 0:
            *name = "close";
            f = {Fault::closeAfter, pick(0, remaining - 1)};
            break;
        case 1:
            *name = "stall-headers";
            f = {Fault::stallHeaders, 0, 0, kStallMs};
            break;
        case 2:
            *name = "stall-body";
            f = {Fault::stallAfter, pick(0, remaining - 1), 0, kStallMs};
            break;
        case 3: {
            static const int codes[] = {404, 500, 503, 403};
            const int code = codes[pick(0, 3)];
            *name = "status " + std::to_string(code);
            f = {Fault::status, 0, code};
            break;
        }
        case 4:
            *name = "longer";
            f = {Fault::longer, pick(1, 1 << 20)};
            break;
        case 5:
            *name = "shorter";
            f = {Fault::shorter, pick(0, kSize - 1)};
            break;
        case 6:
            *name = "wrong-byte";
            f = {Fault::wrongByte, pick(have, kSize - 1)};
            break;
        default:
            *name = "no-range+close";
            f = {Fault::closeAfter, pick(0, kSize - 1)};
            f.wholeFile = true;
            break;
    }
    return f;
}

TEST(PlamoModelSoak, HundredFaultsInARowEndVerified) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString modelFile = dir.path() + QStringLiteral("/plamo/") + QLatin1String(kPlamoFile);
    const QString partFile = modelFile + QStringLiteral(".part");
    const std::uint64_t seed = qEnvironmentVariableIsSet("QUILLARA_SOAK_SEED")
                                   ? std::strtoull(qgetenv("QUILLARA_SOAK_SEED").constData(), nullptr, 10)
                                   : 20261231;
    std::mt19937_64 rng(seed);
    Body body(kSize, seed);
    ModelTestServer server(&body, body.sha256());

    // Each attempt is a new state holder, as after a restart, asking for the file under an address
    // of its own. The server gives each fault only to a request for that address: a request an
    // earlier attempt gave up on (a loaded machine may delay it past the time-out) can never take
    // the fault meant for a later one.
    std::unique_ptr<PlamoModel> m;
    int violations = 0;  // states seen with a model file in place that is not the verified one
    auto attempt = [&](const std::string& target) {
        PlamoModelOptions o;
        o.modelFile = modelFile;
        o.url = QUrl(server.url(target.c_str()));
        o.bytes = kSize;
        o.sha256.clear();  // the host's X-Linked-ETag is the reference
        o.responseTimeout = o.chunkTimeout = kTimeout;
        m = std::make_unique<PlamoModel>(o);
        QObject::connect(m.get(), &PlamoModel::stateChanged, [&](PlamoModelState s) {
            if (QFile::exists(modelFile) && s.status != PlamoStatus::ready) ++violations;
        });
        return runDownload(*m, 60'000);
    };

    std::map<std::string, int> kinds;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFaults; ++i) {
        const std::string target = "/model.gguf?attempt=" + std::to_string(i);
        const std::int64_t have = QFileInfo(partFile).size();
        std::string name;
        Fault fault = bitingFault(rng, have, &name);
        fault.target = target;
        server.script({fault});
        ++kinds[name];
        ASSERT_TRUE(attempt(target)) << "attempt " << i;
        ASSERT_EQ(m->state().status, PlamoStatus::failed) << "attempt " << i << " (" << name << ")";
        ASSERT_FALSE(QFile::exists(modelFile)) << "attempt " << i;
    }
    // The clean attempt; on a loaded machine a short time-out may still strike, which is just one
    // more fault to resume from.
    int clean = 0;
    while ((!m || m->state().status != PlamoStatus::ready) && clean < 20)
        ASSERT_TRUE(attempt("/model.gguf?clean=" + std::to_string(clean++)));
    const qint64 elapsed = clock.elapsed();

    EXPECT_EQ(m->state(), (PlamoModelState{PlamoStatus::ready, 0.0})) << m->lastError().toStdString();
    EXPECT_EQ(violations, 0);
    EXPECT_FALSE(QFile::exists(partFile));
    EXPECT_EQ(QFileInfo(modelFile).size(), kSize);
    EXPECT_EQ(sha256File(modelFile).toStdString(), body.sha256());
    EXPECT_TRUE(fileBytes(modelFile) == body.bytes(0, kSize));

    std::printf(
        "soak: seed %llu, %d faults, %zu requests, %lld body bytes sent (%.1f x the file), "
        "%d clean attempt(s), %.1f s\n",
        static_cast<unsigned long long>(seed), kFaults, server.requests().size(),
        static_cast<long long>(server.bodyBytesSent()), double(server.bodyBytesSent()) / double(kSize), clean,
        double(elapsed) / 1000.0);
    for (const auto& [name, count] : kinds) std::printf("soak:   %-16s %d\n", name.c_str(), count);
}

}  // namespace
