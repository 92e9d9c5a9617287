// The parts of a Windows path that the component, the controls and the wizard
// all cut the same way: a drive's colon ends a folder as a backslash does.
#include <gtest/gtest.h>

#include "platform/PathParts.h"

using namespace mx::platform;

TEST(PathParts, CutAtTheLastBackslashOrDriveColon) {
    struct Case {
        const char* path;
        const char* folderPart;
        const char* filePart;
        const char* fileDir;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"a.txt", "", "a.txt", ""},
        {"C:a.txt", "C:", "a.txt", "C:"},
        {"C:\\a.txt", "C:\\", "a.txt", "C:\\"},
        {"C:\\dir\\a.txt", "C:\\dir\\", "a.txt", "C:\\dir"},
        {"C:\\dir\\", "C:\\dir\\", "", "C:\\dir"},
        {"\\a.txt", "\\", "a.txt", "\\"},
        {"\\\\a.txt", "\\\\", "a.txt", "\\\\"},
        {"dir\\sub\\a", "dir\\sub\\", "a", "dir\\sub"},
        {"x\\C:a", "x\\C:", "a", "x\\C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderPart(c.path), c.folderPart);
        EXPECT_EQ(FilePart(c.path), c.filePart);
        EXPECT_EQ(FileDir(c.path), c.fileDir);
        EXPECT_EQ(FileDirLength(c.path), std::string(c.fileDir).size());
    }
}
