// The loopback test server as a program, for trying `quillara-cli model download` by hand:
//   quillara_model_testserver [size-in-bytes] [bytes-per-second] [seconds-to-live] [status]
// It serves a pseudo-random file of that size (default: the real model's size) at the printed
// address, stating its SHA-256 like the hub does, and stops by itself after the given time. With
// a status (such as 403), it answers every request with that status instead.
#include "app/tests/modeltestserver.h"

#include "app/plamomodel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const long long size = argc > 1 ? std::atoll(argv[1]) : quillara::kPlamoBytes;
    const long long rate = argc > 2 ? std::atoll(argv[2]) : 0;
    const long long live = argc > 3 ? std::atoll(argv[3]) : 600;
    quillara::test::Body body(size, 1);
    std::fprintf(stderr, "computing the SHA-256 of %lld bytes...\n", size);
    const std::string digest = body.sha256();
    quillara::test::ModelTestServer server(&body, digest, std::chrono::seconds(live));
    server.setRate(rate);
    if (argc > 4) {
        const int status = std::atoi(argv[4]);
        server.script(std::vector<quillara::test::Fault>(
            1000, quillara::test::Fault{quillara::test::Fault::status, 0, status}));
    }
    std::printf("%s\n%s\n", qPrintable(server.url()), digest.c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(live));
    return 0;
}
