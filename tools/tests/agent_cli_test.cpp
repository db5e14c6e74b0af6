// `quillara-cli agent` end to end: every scenario file in tools/tests/agent-scenarios is run through
// the built program and its transcript compared line by line with the file's .expected; the same
// input always gives the same output; bad lines give error lines and a failing exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the built program's agent command as a child process, with a file of JSON lines as its
// standard input, and checks what it prints and how it exits. runAgent hands back the output split
// into lines and the raw wait status from pclose, so a test either compares that status with zero
// or decodes it first. The scenario test reads its inputs from the source tree, while the other
// two write their own into the build tree under different names, so they can run at the same time.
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
    // pclose waits for the child and returns a wait status, not an exit code: on Linux an exit
    // with 1 arrives as 256. The pipe is read to its end first, so the child can't block on a full
    // pipe.
    run.status = pclose(out);
    std::istringstream in(all);
    // getline drops the line break and also accepts a last line without one, so these lines can't
    // show whether the output ended with a break.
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
        // replace_extension changes the path it is called on, so it gets a copy; a.jsonl is paired
        // with a.expected.
        const auto expected = readLines(std::filesystem::path(entry.path()).replace_extension(".expected"));
        const AgentRun first = runAgent(entry.path().string());
        EXPECT_EQ(first.status, 0) << entry.path();
        // A missing .expected file reads as no lines at all and is caught here. ASSERT ends the
        // whole test, so later scenarios aren't run.
        ASSERT_FALSE(expected.empty()) << entry.path();
        // Goes up to the longer of the two: with three expected lines and two printed, index 2
        // compares "(missing)" with the third expected line.
        for (size_t i = 0; i < std::max(expected.size(), first.lines.size()); ++i) {
            EXPECT_EQ(i < first.lines.size() ? first.lines[i] : "(missing)",
                      i < expected.size() ? expected[i] : "(extra)")
                << entry.path().filename() << " line " << i + 1;
        }
        EXPECT_EQ(runAgent(entry.path().string()).lines, first.lines)
            << "not deterministic: " << entry.path();
    }
    // Without this, a folder holding no .jsonl files would pass with nothing compared.
    EXPECT_GE(scenarios, 2);
}

TEST(AgentCommand, BadLinesAreReportedAndTheRunGoesOn) {
    const std::string path = QUILLARA_BINARY_DIR "/agent_cli_test_input.jsonl";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(path, std::ios::binary) << "{\"op\":\"nope\"}\nnot json\n{\"op\":\"move\",\"at\":[1]}\n"
                                             "{\"op\":\"key\",\"key\":\"NoSuchKey\"}\n{\"op\":\"state\"}\n";
    const AgentRun run = runAgent(path);
    EXPECT_NE(run.status, 0);
    std::vector<std::string> kinds;
    for (const auto& line : run.lines) {
        if (line.find("\"kind\":\"error\"") != std::string::npos) kinds.push_back("error");
        if (line.find("\"kind\":\"state\"") != std::string::npos) kinds.push_back("state");
    }
    // Four errors and then the state show that each bad line is reported once and that the line
    // after them is still carried out.
    EXPECT_EQ(kinds, (std::vector<std::string>{"error", "error", "error", "error", "state"}));
    EXPECT_NE(run.lines.back().find("busy=0"), std::string::npos);
}

// Numbers no real desktop has, wrong types where numbers belong and a line too long to be one: each
// is an error line with its number, and it changes nothing (the clipboard keeps its text, the
// pointer its place). Each of these once crashed, hung or took gigabytes.
TEST(AgentCommand, LinesOutsideWhatADesktopHoldsAreErrorLines) {
    const std::vector<std::string> bad = {
        R"({"op":"clipboard","text":"lost","formats":[{"id":1,"name":"x","size":-1}]})",
        R"({"op":"clipboard","formats":[{"id":1,"name":"x","size":2147483647}]})",
        R"({"op":"clipboard","formats":[{"id":70000,"name":"x","data":"y"}]})",
        R"({"op":"monitors","list":[{"bounds":[0,0,1920,1080],"dpi":100000000}]})",
        R"({"op":"monitors","list":[{"bounds":[0,0,1920,1080],"dpi":0}]})",
        R"({"op":"monitors","list":[{"bounds":[0,0,0,1080]}]})",
        R"({"op":"monitors","list":[{"bounds":[0,0,1e10,1080]}]})",
        R"({"op":"advance","ms":-1})",
        R"({"op":"advance","ms":1e300})",
        R"({"op":"advance","ms":4294967296})",
        R"({"op":"translator","delay":1e18})",
        R"({"op":"click","at":[10,10],"count":100000000})",
        R"({"op":"move","at":[2147483648,0]})",
        R"({"op":"move","at":[0.5,0]})",
        R"({"op":"key","key":0})",
        R"({"op":"key","key":1e300})",
        R"({"op":"key","key":"J","hold":[-5]})",
        R"({"op":"taken","combinations":[[99,"J"]]})",
        R"({"op":"settings","values":{"hotkey2Vk":-1}})",
        R"({"op":"call","method":"setLang","args":{"lang":1.5}})",
        R"({"op":"call","method":"setLang","args":{"lang":1e300}})",
        R"({"op":"clipboardLocked","tries":2147483647})",
        R"({"op":"type","text":"abé"})",
        "{\"op\":\"type\",\"text\":\"" + std::string((1 << 20) + 1, 'a') + "\"}",
    };
    const std::string path = QUILLARA_BINARY_DIR "/agent_cli_bounds_input.jsonl";
    {
        // The inner block closes the stream, so the whole input is on disk before runAgent starts.
        std::ofstream out(path, std::ios::binary);
        // A known text goes in first, so the final state can show that no refused clipboard line,
        // such as the one with "lost", replaced it.
        out << R"({"op":"clipboard","text":"kept"})"
            << "\n";
        for (const auto& line : bad) out << line << "\n";
        out << R"({"op":"state"})"
            << "\n";
    }
    const AgentRun run = runAgent(path);
    // Exactly 1 is asked for, so a run ended by a signal doesn't pass as one that refused its
    // input.
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    std::vector<int> errorLines;
    std::string state;
    for (const auto& line : run.lines) {
        if (line.find("\"kind\":\"error\"") != std::string::npos) {
            const auto at = line.find("\"text\":\"line ");
            // 13 is the length of the searched text up to the number, and atoi stops at the first
            // character after the digits. An error line without a number becomes -1, which can't
            // match.
            errorLines.push_back(at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 13));
        }
        if (line.find("\"kind\":\"state\"") != std::string::npos) state = line;
    }
    std::vector<int> expected;
    for (std::size_t i = 0; i < bad.size(); ++i) expected.push_back(int(i) + 2);
    EXPECT_EQ(errorLines, expected);
    // The state is text inside a JSON string, so its quotes are printed with a backslash before
    // them, and the search has to include it.
    EXPECT_NE(state.find("clipboard=\\\"kept\\\""), std::string::npos) << state;
    EXPECT_NE(state.find("app=\\\"\\\""), std::string::npos) << "nothing was typed: " << state;
}

}  // namespace
