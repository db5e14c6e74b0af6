// `quillara-cli agent` end to end: every scenario file in tools/tests/agent-scenarios is run through
// the built program and its transcript compared line by line with the file's .expected; the same
// input always gives the same output; bad lines give error lines and a failing exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct AgentRun {
    std::vector<std::string> lines;
    int status = -1;
};

AgentRun runAgent(const std::string& inputPath) {
    const std::string command = std::string("\"") + QUILLARA_CLI + "\" agent < \"" + inputPath + "\"";
    AgentRun run;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) all.append(buffer, n);
    run.status = pclose(out);
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AgentCommand, ScenarioFilesGiveTheirExpectedTranscripts) {
    const std::filesystem::path folder = QUILLARA_SOURCE_DIR "/tools/tests/agent-scenarios";
    int scenarios = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".jsonl") continue;
        ++scenarios;
        const auto expected = readLines(std::filesystem::path(entry.path()).replace_extension(".expected"));
        const AgentRun first = runAgent(entry.path().string());
        EXPECT_EQ(first.status, 0) << entry.path();
        ASSERT_FALSE(expected.empty()) << entry.path();
        for (size_t i = 0; i < std::max(expected.size(), first.lines.size()); ++i) {
            EXPECT_EQ(i < first.lines.size() ? first.lines[i] : "(missing)",
                      i < expected.size() ? expected[i] : "(extra)")
                << entry.path().filename() << " line " << i + 1;
        }
        EXPECT_EQ(runAgent(entry.path().string()).lines, first.lines)
            << "not deterministic: " << entry.path();
    }
    EXPECT_GE(scenarios, 2);
}

TEST(AgentCommand, BadLinesAreReportedAndTheRunGoesOn) {
    const std::string path = QUILLARA_BINARY_DIR "/agent_cli_test_input.jsonl";
    std::ofstream(path, std::ios::binary) << "{\"op\":\"nope\"}\nnot json\n{\"op\":\"move\",\"at\":[1]}\n"
                                             "{\"op\":\"key\",\"key\":\"NoSuchKey\"}\n{\"op\":\"state\"}\n";
    const AgentRun run = runAgent(path);
    EXPECT_NE(run.status, 0);
    std::vector<std::string> kinds;
    for (const auto& line : run.lines) {
        if (line.find("\"kind\":\"error\"") != std::string::npos) kinds.push_back("error");
        if (line.find("\"kind\":\"state\"") != std::string::npos) kinds.push_back("state");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"error", "error", "error", "error", "state"}));
    EXPECT_NE(run.lines.back().find("busy=0"), std::string::npos);
}

}  // namespace
