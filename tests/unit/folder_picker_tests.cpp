// The folder picker's answer as the setup program takes it: a standard user's
// text, read from the pipe as one bounded message and accepted only in its
// two well-formed forms, the folder a plain drive path. Also the pipe itself
// (one instance, one message, nothing longer), the picker's command line as
// the picker reads it back, and the picker's program written out of the
// setup program's resources into a folder only administrators may change.
// (Wine does not check a pipe's DACL or integrity label: who may open the
// pipe is not shown here.)
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_answer.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "test_files.h"
#include "test_paths.h"
#include "window/folder_picker_files.h"
#include "window/folder_picker_pipe.h"
#include "window/folder_picker_run.h"

namespace {

std::string Utf16Bytes(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

std::string Chosen(const std::wstring& folder) { return Utf16Bytes(L"folder:" + folder); }

}  // namespace

// Each answer as bytes, and what is made of it.
TEST(FolderAnswer, OnlyWellFormedAnswersAreTaken) {
    const std::wstring longest = L"C:\\" + std::wstring(kFolderAnswerMaxFolder - 3, L'a');
    const struct {
        const char* what;
        std::string bytes;
        FolderAnswerKind kind;
        std::wstring folder;
    } cases[] = {
        {"a folder", Chosen(L"C:\\Apps"), FolderAnswerKind::Chosen, L"C:\\Apps"},
        {"a drive's root", Chosen(L"D:\\"), FolderAnswerKind::Chosen, L"D:\\"},
        {"a trailing backslash", Chosen(L"c:\\Program Files\\Kestrano\\"), FolderAnswerKind::Chosen,
         L"c:\\Program Files\\Kestrano\\"},
        {"Chinese names", Chosen(L"E:\\软件\\岚雀"), FolderAnswerKind::Chosen, L"E:\\软件\\岚雀"},
        {"the longest folder", Chosen(longest), FolderAnswerKind::Chosen, longest},
        {"a cancel", Utf16Bytes(L"cancelled"), FolderAnswerKind::Cancelled, L""},
        {"nothing", std::string(), FolderAnswerKind::Malformed, L""},
        {"an odd byte count", Chosen(L"C:\\Apps") + "x", FolderAnswerKind::Malformed, L""},
        {"one character too long", Chosen(longest + L"b"), FolderAnswerKind::Malformed, L""},
        {"more bytes than an answer has", Chosen(L"C:\\") + std::string(kFolderAnswerMaxBytes, 'a'),
         FolderAnswerKind::Malformed, L""},
        {"an embedded NUL", Chosen(std::wstring(L"C:\\Apps\0C:\\Windows", 18)), FolderAnswerKind::Malformed, L""},
        {"a NUL at the end", Chosen(std::wstring(L"C:\\Apps\0", 8)), FolderAnswerKind::Malformed, L""},
        {"a NUL in a cancel", Utf16Bytes(std::wstring(L"cancelled\0", 10)), FolderAnswerKind::Malformed, L""},
        {"a relative folder", Chosen(L"Apps"), FolderAnswerKind::Malformed, L""},
        {"a folder of the current drive", Chosen(L"\\Apps"), FolderAnswerKind::Malformed, L""},
        {"a drive-relative folder", Chosen(L"C:Apps"), FolderAnswerKind::Malformed, L""},
        {"a bare drive", Chosen(L"C:"), FolderAnswerKind::Malformed, L""},
        {"a network share", Chosen(L"\\\\server\\share\\Apps"), FolderAnswerKind::Malformed, L""},
        {"a long-form path", Chosen(L"\\\\?\\C:\\Apps"), FolderAnswerKind::Malformed, L""},
        {"a device path", Chosen(L"\\\\.\\PhysicalDrive0"), FolderAnswerKind::Malformed, L""},
        {"no drive letter", Chosen(L"1:\\Apps"), FolderAnswerKind::Malformed, L""},
        {"forward slashes", Chosen(L"C:/Apps"), FolderAnswerKind::Malformed, L""},
        {"a parent step", Chosen(L"C:\\Apps\\..\\Windows"), FolderAnswerKind::Malformed, L""},
        {"a current-folder step", Chosen(L"C:\\.\\Apps"), FolderAnswerKind::Malformed, L""},
        {"a double backslash", Chosen(L"C:\\Apps\\\\x"), FolderAnswerKind::Malformed, L""},
        {"a stream name", Chosen(L"C:\\Apps:hidden"), FolderAnswerKind::Malformed, L""},
        {"a wildcard", Chosen(L"C:\\App*"), FolderAnswerKind::Malformed, L""},
        {"a quote", Chosen(L"C:\\Apps\" /x"), FolderAnswerKind::Malformed, L""},
        {"a pipe sign", Chosen(L"C:\\a|b"), FolderAnswerKind::Malformed, L""},
        {"a line break", Chosen(L"C:\\Apps\r\nC:\\Windows"), FolderAnswerKind::Malformed, L""},
        {"another tag", Utf16Bytes(L"Folder:C:\\Apps"), FolderAnswerKind::Malformed, L""},
        {"no tag", Utf16Bytes(L"C:\\Apps"), FolderAnswerKind::Malformed, L""},
        {"a cancel with more", Utf16Bytes(L"cancelled "), FolderAnswerKind::Malformed, L""},
        {"eight-bit text", std::string("folder:C:\\Apps"), FolderAnswerKind::Malformed, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FolderAnswer answer = ParseFolderAnswer(c.bytes);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.folder, c.folder);
    }
}

// What the picker writes is what the setup program reads.
TEST(FolderAnswer, PickerAnswersReadBack) {
    for (const std::wstring folder : {L"C:\\Apps", L"Z:\\", L"d:\\Spiele und Programme\\软件\\"}) {
        const FolderAnswer answer = ParseFolderAnswer(EncodeChosenFolder(folder));
        EXPECT_EQ(answer.kind, FolderAnswerKind::Chosen) << WideToUtf8(folder);
        EXPECT_EQ(answer.folder, folder);
    }
    EXPECT_EQ(ParseFolderAnswer(EncodeCancelled()).kind, FolderAnswerKind::Cancelled);
    const std::wstring longest = L"C:\\" + std::wstring(kFolderAnswerMaxFolder - 3, L'a');
    EXPECT_LE(EncodeChosenFolder(longest).size(), kFolderAnswerMaxBytes);
}

namespace {

// The setup program's end of a new pipe, and the picker's, as the picker opens it.
struct PipeEnds {
    PickerAnswerPipe server;
    UniqueHandle client;

    ::testing::AssertionResult Open() {
        std::vector<BYTE> user;
        if (!DesktopUserSid(user)) return ::testing::AssertionFailure() << "no user SID";
        if (!server.Create(user.data())) return ::testing::AssertionFailure() << "no pipe: " << GetLastError();
        const DWORD access = FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
        client.Reset(CreateFileW(server.Name().c_str(), access, 0, nullptr, OPEN_EXISTING,
                                 SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (!client) return ::testing::AssertionFailure() << "the picker's end cannot be opened: " << GetLastError();
        return ::testing::AssertionSuccess();
    }
    bool Write(const std::string& bytes) {
        DWORD written = 0;
        return WriteFile(client.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }
};

}  // namespace

// One message of at most an answer's size is read; a longer one, or the
// picker's end closed before a message, gives nothing.
TEST(FolderPickerPipe, ReadsOneBoundedMessage) {
    const struct {
        const char* what;
        std::string written;
        bool closedFirst;
        PipeWait expected;
    } cases[] = {
        {"an answer", EncodeChosenFolder(L"C:\\Apps"), false, PipeWait::Done},
        {"the largest answer", std::string(kFolderAnswerMaxBytes, 'a'), false, PipeWait::Done},
        {"one byte more", std::string(kFolderAnswerMaxBytes + 1, 'a'), false, PipeWait::Failed},
        {"a flood", std::string(kFolderAnswerMaxBytes * 8, 'a'), false, PipeWait::Failed},
        {"no answer", std::string(), true, PipeWait::Failed},
    };
    UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PipeEnds ends;
        ASSERT_TRUE(ends.Open());
        ASSERT_EQ(ends.server.WaitForClient(stop.Get(), 60000), PipeWait::Done);
        EXPECT_EQ(ends.server.ClientProcessId(), GetCurrentProcessId());
        // A flood does not fit the pipe's buffer: written from a thread while the server reads.
        std::thread writer;
        if (c.closedFirst) {
            ends.client.Reset();
        } else {
            writer = std::thread([&] { ends.Write(c.written); });
        }
        std::string bytes;
        EXPECT_EQ(ends.server.ReadAnswer(stop.Get(), bytes), c.expected);
        if (c.expected == PipeWait::Done) {
            EXPECT_EQ(bytes, c.written);
        } else {
            EXPECT_TRUE(bytes.empty());
        }
        ends.server.Close();
        if (writer.joinable()) writer.join();
    }
}

// The pipe is the only instance of its name: nobody makes a second one to
// catch the picker, and a name taken already is not used.
TEST(FolderPickerPipe, OnlyOneInstanceOfItsName) {
    PipeEnds ends;
    ASSERT_TRUE(ends.Open());
    UniqueHandle second(CreateNamedPipeW(ends.server.Name().c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 0, 0, 0,
                                         nullptr));
    EXPECT_FALSE(second) << "a second instance of the picker's pipe was made";
    UniqueHandle another(CreateFileW(ends.server.Name().c_str(), FILE_READ_DATA | FILE_WRITE_DATA, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(another) << "a second client reached the pipe";
}

// A picker that never connects, or a stop, ends the waits.
TEST(FolderPickerPipe, WaitsEndOnTimeOrStop) {
    UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<BYTE> user;
    ASSERT_TRUE(DesktopUserSid(user));
    PickerAnswerPipe lonely;
    ASSERT_TRUE(lonely.Create(user.data()));
    EXPECT_EQ(lonely.WaitForClient(stop.Get(), 200), PipeWait::TimedOut);

    PipeEnds ends;
    ASSERT_TRUE(ends.Open());
    ASSERT_EQ(ends.server.WaitForClient(stop.Get(), 60000), PipeWait::Done);
    SetEvent(stop.Get());
    std::string bytes;
    EXPECT_EQ(ends.server.ReadAnswer(stop.Get(), bytes), PipeWait::Stopped);
}

// The picker reads its command line back with CommandLineToArgvW: every
// folder arrives whole, a trailing backslash included.
TEST(FolderPickerRun, ArgumentsReadBackWhole) {
    const std::wstring pipe = L"\\\\.\\pipe\\Kestrano-folder-0123";
    const struct {
        std::wstring start;
        bool chinese;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"", false, {L"/pipe:" + pipe, L"/lang:en", L"/over:10,20,490,380"}},
        {L"C:\\Apps", true, {L"/pipe:" + pipe, L"/lang:zh", L"/start:C:\\Apps", L"/over:10,20,490,380"}},
        {L"C:\\", false, {L"/pipe:" + pipe, L"/lang:en", L"/start:C:\\", L"/over:10,20,490,380"}},
        {L"D:\\Program Files\\Kestrano\\", false,
         {L"/pipe:" + pipe, L"/lang:en", L"/start:D:\\Program Files\\Kestrano\\", L"/over:10,20,490,380"}},
        {L"C:\\a\" /pipe:\\\\.\\pipe\\other", false, {L"/pipe:" + pipe, L"/lang:en", L"/over:10,20,490,380"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.start));
        FolderPickRequest request;
        request.chinese = c.chinese;
        request.startFolder = c.start;
        request.windowPlace = RECT{10, 20, 490, 380};
        const std::wstring line = L"\"C:\\Temp\\KestranoFolderPicker.exe\" " + FolderPickerArguments(pipe, request);
        int count = 0;
        LocalMemory memory(CommandLineToArgvW(line.c_str(), &count));
        auto** arguments = static_cast<wchar_t**>(memory.Get());
        ASSERT_NE(arguments, nullptr);
        std::vector<std::wstring> read(arguments + 1, arguments + count);
        EXPECT_EQ(read, c.expected);
    }
}

// The picker's program comes out of the setup program's resources whole, in
// a new folder under the temporary folder that only administrators may
// change, and goes again with its folder.
TEST(FolderPickerRun, ProgramIsWrittenIntoAnAdministratorsFolderAndRemoved) {
    PickerProgramFile program;
    ASSERT_TRUE(program.Write());
    const std::wstring path = program.Path();
    ASSERT_TRUE(FileExists(path)) << WideToUtf8(path);
    EXPECT_EQ(path.substr(path.find_last_of(L'\\') + 1), kFolderPickerExeName);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    EXPECT_TRUE(CheckedFolder::Open(temp).Valid());
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    CheckedFolder opened = CheckedFolder::Open(folder, READ_CONTROL);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(SamePath(opened.OpenParent().FinalPath(), CheckedFolder::Open(temp).FinalPath()));
    EXPECT_FALSE(FolderIsWritableByOthers(opened.Handle())) << "others may change the picker's folder";
    opened.Close();
    const std::wstring built = HostPathFromEnvironment("KESTRANO_FOLDER_PICKER");
    ASSERT_TRUE(FileExists(built)) << WideToUtf8(built);
    EXPECT_TRUE(ReadBytes(path) == ReadBytes(built)) << "the program written is not the folder picker";
    EXPECT_TRUE(program.Remove());
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(folder));
}
