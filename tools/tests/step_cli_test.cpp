// `quillara-cli step` end to end: requests piped through the built program, one answer line per
// request line, in order, with error lines for bad requests and processing going on after them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Sends request lines to the step command and compares its answers by position. runStep writes the
// requests to a file, runs the program on it and splits the output, and it also checks the exit
// status and the final line break itself, so a caller compares only the lines. The first test puts
// its whole table through a single run, which is what shows that an error doesn't stop later
// requests; the second looks only at the names printed by --list. The input file has one fixed
// name, so calls to runStep must not overlap.
std::vector<std::string> runStep(const std::string& input) {
    const std::string path = QUILLARA_BINARY_DIR "/step_cli_test_input.jsonl";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command is started.
    std::ofstream(path, std::ios::binary) << input;
    const std::string command = std::string("\"") + QUILLARA_CLI + "\" step < \"" + path + "\"";
    FILE* out = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    if (!out) return lines;
    std::string all;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) all.append(buffer, n);
    // Zero is expected even when requests were refused: here errors are answers, whereas the agent
    // command exits with 1 for them.
    EXPECT_EQ(pclose(out), 0);
    std::size_t start = 0;
    // Only complete lines are taken, and a carriage return would stay in the line and spoil the
    // comparison. For "a\nb\n" start moves from 0 to 2 to 4, the size of the text; for "a\nb" it
    // stops at 2 of 3, and the check below fails.
    for (std::size_t at; (at = all.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(all.substr(start, at - start));
    EXPECT_EQ(start, all.size()) << "output must end with a line break";
    return lines;
}

// The Hangul rows follow Unicode's composition rule: initial 18, medial 0 and final 4 give (18 ×
// 21 + 0) × 28 + 4 = 10588 past U+AC00, which is U+D55C, 한. Final 0 means no final consonant, so
// [0, 0] and [0, 0, 0] name the same syllable, 가. In the hotkeyNames rows the second argument is a
// sum of flags: 10 is 2 + 8 for Ctrl and Win, 3 is 1 + 2 for Alt and Ctrl.
TEST(StepCommand, AnswersEveryLineInOrderAndGoesOnAfterErrors) {
    // In the overlay rows, lengths grow with the DPI: a button 28 high at 96 is 42 high at 144, as
    // 28 × 144 / 96 = 42. The two overlayPlace rows at 1910 differ only in the work area. Without
    // one, x is 1910 + 8 = 1918; with a right edge of 1920, an overlay 88 wide moves to 1828 and
    // ends at 1916, 4 inside the edge. Rows at the limits come in pairs, one value refused with an
    // error and another clamped to 8192.
    const struct {
        std::string request, answer;
    } cases[] = {
        {R"({"fn": "_dec", "args": ["한"]})", R"({"ok":[18,0,4]})"},
        {R"(not json)", R"({"error":"bad JSON: illegal value"})"},
        {"", R"({"error":"bad JSON: empty line"})"},
        {R"([1, 2])", R"({"error":"bad request: expected an object"})"},
        {R"({"fn": "noSuchStep", "args": []})", R"({"error":"unknown function: noSuchStep"})"},
        {R"({"fn": "_dec", "args": [1]})", R"({"error":"_dec: argument 1 must be a string"})"},
        {R"({"fn": "_dec", "args": []})", R"({"error":"_dec: expected 1 argument"})"},
        {R"({"fn": "_com", "args": [18, 0, 4]})", R"({"ok":"한"})"},
        {R"({"fn": "_com", "args": [0, 0]})", R"({"ok":"가"})"},
        {R"({"fn": "_com", "args": [0, 99]})",
         R"({"error":"_com: indices must be initial 0–18, medial 0–20, final 0–27"})"},
        {R"({"fn": "_bright", "args": ["거"]})", R"({"ok":false})"},
        {R"({"fn": "langByCode", "args": ["ko"]})",
         R"({"ok":["ko","한국어","한국어","韓国語","Korean","hang"]})"},
        {R"({"fn": "langByCode", "args": ["xx"]})", R"({"ok":null})"},
        {R"({"fn": "scriptOfText", "args": ["123"]})", R"({"ok":null})"},
        {R"({"fn": "scriptOfText", "args": ["漢字の"]})", R"({"ok":"jpan"})"},
        {R"({"fn": "writtenIn", "args": ["漢字", "ja"]})", R"({"ok":true})"},
        {R"({"fn": "plamoPieces", "args": ["A\n\nB", " "]})", R"({"ok":[["A","\n"],["","\n"],["B",""]]})"},
        {R"({"fn": "overlayMeasure", "args": ["button", 144, 90, null]})", R"({"ok":[132,42]})"},
        {R"({"fn": "overlayMeasure", "args": ["bubble", 96, 18]})", R"({"ok":[360,42]})"},
        // Sizes no screen holds: a DPI past the largest scale is refused, a huge extent is clamped.
        {R"({"fn": "overlayMeasure", "args": ["bubble", 2147483647, 2147483647]})",
         R"({"error":"overlayMeasure: argument 2 must be a DPI from 1 to 480"})"},
        {R"({"fn": "overlayMeasure", "args": ["bubble", 480, 2147483647]})", R"({"ok":[1800,8192]})"},
        {R"({"fn": "overlayMeasure", "args": ["button", 96, 2147483647, 2147483647]})",
         R"({"ok":[8192,28]})"},
        {R"({"fn": "overlayMeasure", "args": ["button", 96, -2147483648, null]})", R"({"ok":[28,28]})"},
        {R"({"fn": "overlayPlace", "args": [1910, 500, true, 88, 28, 96, [0, 0, 1920, 1040]]})",
         R"({"ok":[1828,512]})"},
        {R"({"fn": "overlayPlace", "args": [1910, 500, true, 88, 28, 96, null]})", R"({"ok":[1918,512]})"},
        // Positions whose arithmetic would overflow are refused.
        {R"({"fn": "overlayPlace", "args": [2147483647, 500, true, 88, 28, 96, null]})",
         R"({"error":"overlayPlace: argument 1 must be a coordinate from -32767 to 32767"})"},
        {R"({"fn": "overlayPlace", "args": [0, 0, false, 88, 2147483647, 96, null]})",
         R"({"error":"overlayPlace: argument 5 must be a height from 0 to 8192"})"},
        {R"({"fn": "overlayPlace", "args": [0, 0, true, 88, 28, 96, [0, 0, 2147483647, 1040]]})",
         R"({"error":"overlayPlace: argument 7 must be [left, top, right, bottom] or null, coordinates from -32767 to 32767"})"},
        {R"({"fn": "plamoPrompt", "args": ["x", "", "en", "not a list"]})",
         R"({"error":"plamoPrompt: argument 4 must be an array of [text, text] pairs"})"},
        {R"({"fn": "plamoUnloop", "args": ["ha ha ha ha"]})", R"({"ok":"ha"})"},
        // The desktop agent's pure functions.
        {R"({"fn": "keyName", "args": [37]})", R"({"ok":"←"})"},
        {R"({"fn": "keyName", "args": [46]})", R"({"ok":""})"},
        {R"({"fn": "hotkeyNames", "args": [74, 10]})", R"({"ok":["Ctrl","Win","J"]})"},
        {R"({"fn": "hotkeyNames", "args": [46, 3]})", R"({"ok":["Ctrl","Alt","?"]})"},
        {R"({"fn": "cleanText", "args": ["\u3000 two words\n"]})", R"({"ok":"two words"})"},
        {R"({"fn": "cleanText", "args": [" \t\r\n"]})", R"({"ok":null})"},
        // A lone surrogate is made U+FFFD on the way in.
        {R"({"fn": "_last", "args": ["a\ud800"]})", R"({"ok":"�"})"},
        // A leading U+FEFF is text like any other, not a byte-order mark to drop.
        {R"({"fn": "_init", "args": ["\ufeffab"]})",
         "{\"ok\":\"\xEF\xBB\xBF"
         "a\"}"},
        // ... also when it arrives as raw UTF-8 bytes, at a string's start or anywhere in it.
        {"{\"fn\": \"_init\", \"args\": [\"\xEF\xBB\xBF"
         "ab\"]}",
         "{\"ok\":\"\xEF\xBB\xBF"
         "a\"}"},
        {"{\"fn\": \"_last\", \"args\": [\"a\xEF\xBB\xBF\"]}", "{\"ok\":\"\xEF\xBB\xBF\"}"},
        {"{\"fn\": \"plamoUnloop\", \"args\": [\"\xEF\xBB\xBF\xEF\xBB\xBFx\"]}",
         "{\"ok\":\"\xEF\xBB\xBF\xEF\xBB\xBFx\"}"},
        // A byte-order mark before the JSON of a line (the start of a saved file) is no text.
        {"\xEF\xBB\xBF{\"fn\": \"_init\", \"args\": [\"ab\"]}", R"({"ok":"a"})"},
    };
    std::string input;
    // Requests end in CR LF, so the carriage return must be dropped too: the empty request arrives
    // as a lone "\r" and still has to be answered as an empty line.
    for (const auto& c : cases) input += c.request + "\r\n";
    const auto lines = runStep(input);
    // This has to be an ASSERT: with more answers than requests, the loop below would index past
    // the end of cases.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].answer) << cases[i].request;
}

TEST(StepCommand, ListsEveryFunctionOfThisModule) {
    const std::string command = std::string("\"") + QUILLARA_CLI + "\" step --list";
    FILE* out = popen(command.c_str(), "r");
    // A null stream must end the test here, as fread and pclose below need a valid one.
    ASSERT_NE(out, nullptr);
    std::string all;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) all.append(buffer, n);
    pclose(out);
    // The added line break marks the end of a name, so a longer name that merely begins with
    // "_dec" doesn't count as "_dec". Order and further names in the list don't matter.
    for (const char* fn :
         {"_dec", "_com", "_bright", "langByCode", "langCodes", "scriptOfText", "writtenIn", "plamoPrompt",
          "plamoContext", "plamoUnspaced", "_wideScript", "plamoPieces", "plamoUnloop"})
        EXPECT_NE(all.find(std::string(fn) + "\n"), std::string::npos) << fn;
}

}  // namespace
