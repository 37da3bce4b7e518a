// main() of the test binaries that need an X display: each run starts its own private Xvfb
// server (through run-under-xvfb.sh) and runs the tests inside it, so that parallel tests never
// share a display, a window manager state or a screen-saver lock.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;

    const char* inside = std::getenv("TESUVO_UNDER_XVFB");
    if (!listing && (!inside || std::strcmp(inside, "1") != 0)) {
        setenv("TESUVO_UNDER_XVFB", "1", 1);
        std::vector<char*> command;
        std::string script = TESUVO_SOURCE_DIR "/tests/run-under-xvfb.sh";
        command.push_back(script.data());
        for (int i = 0; i < argc; ++i) command.push_back(argv[i]);
        command.push_back(nullptr);
        execv(script.c_str(), command.data());
        std::perror("run-under-xvfb.sh");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
