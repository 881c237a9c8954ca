#include "XmlTestSupport.h"
#include "config/xml/FtpStream.h"
#include "config/xml/HttpStream.h"
#include "config/xml/OpenUrlStream.h"
#include "config/xml/UrlFileStream.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(UrlStream, FilePrefixesNameTheSameFile) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.xml", "<A/>");
    const std::wstring path = test::WidePathText(dir / "a.xml");
    for (const std::wstring& address :
         {path, L"file://" + path, L"FILE://" + path, L"File:" + path, L"FILE:" + path}) {
        const auto stream = OpenUrlStream(address, true);
        ASSERT_TRUE(stream) << std::string(address.begin(), address.end());
        EXPECT_NE(dynamic_cast<CUrlFileStream*>(stream.get()), nullptr);
        EXPECT_EQ(stream->GetAddress(), path);
        EXPECT_EQ(test::ReadAll(*stream), "<A/>");
        EXPECT_TRUE(stream->Close());
    }
}

TEST(UrlStream, PrefixChoosesTheKind) {
    EXPECT_TRUE(HasAddressPrefix(L"hTtP://x/y", L"HTTP:"));
    EXPECT_TRUE(HasAddressPrefix(L"ftp://x/y", L"FTP:"));
    EXPECT_FALSE(HasAddressPrefix(L"HTT", L"HTTP:"));
    // Network addresses only read: opening one for writing gives no stream, whatever the case.
    for (const wchar_t* address : {L"HTTP://127.0.0.1:1/p.xml", L"http://127.0.0.1:1/p.xml",
                                   L"Http://127.0.0.1:1/p.xml", L"ftp://127.0.0.1:1/p.xml"}) {
        int error = 0;
        std::wstring text;
        EXPECT_EQ(OpenUrlStream(address, false, CUrlStream::kMaxDocumentBytes, &error, &text),
                  nullptr);
        EXPECT_EQ(error, EROFS);
    }
    CHttpStream http;
    EXPECT_FALSE(http.Open(L"http://127.0.0.1:1/p.xml", false));
    std::size_t n = 9;
    EXPECT_EQ(http.Write("x", 1, n), StreamResult::NotImplemented);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(http.Read(&n, 1, n), StreamResult::Failed); // never opened
}

TEST(UrlStream, FileStreamReadsAndWritesOnlyItsDirection) {
    test::TempDir dir;
    const std::wstring path = test::WidePathText(dir / "b.bin");
    CUrlFileStream stream;
    char byte = 0;
    std::size_t n = 9;
    EXPECT_EQ(stream.Read(&byte, 1, n), StreamResult::NoData); // no file
    EXPECT_EQ(stream.Write("x", 1, n), StreamResult::NoData);

    ASSERT_TRUE(stream.Open(path, false));
    EXPECT_EQ(stream.Write("hello", 0, n), StreamResult::Ok);
    EXPECT_EQ(stream.Write("hello", 5, n), StreamResult::Ok);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(stream.Read(&byte, 1, n), StreamResult::NoData);
    // Nothing is there before Close.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(test::ReadFileBytes(dir / "b.bin"), "hello");

    ASSERT_TRUE(stream.Open(path, true));
    EXPECT_EQ(stream.Write("x", 1, n), StreamResult::NoData);
    EXPECT_EQ(stream.Read(&byte, 0, n), StreamResult::Ok);
    EXPECT_EQ(test::ReadAll(stream), "hello");
    EXPECT_EQ(stream.Read(&byte, 1, n), StreamResult::NoData); // the end
    EXPECT_TRUE(stream.Close());
}

TEST(UrlStream, FileStreamRefusesWhatIsNoFile) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    const struct {
        std::wstring address;
        int error;
    } cases[] = {
        {test::WidePathText(dir / "missing.xml"), ENOENT},
        {test::WidePathText(dir / "sub"), EISDIR},
        {L"/dev/zero", ENOENT}, // no regular file: it would never end
        {L"", EINVAL},
        {L"FILE://", EINVAL},
        {test::WidePathText(dir / "a\nb.xml"), EINVAL},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(OpenUrlStream(c.address, true, CUrlStream::kMaxDocumentBytes, &error), nullptr);
        EXPECT_EQ(error, c.error) << std::string(c.address.begin(), c.address.end());
    }
}

TEST(UrlStream, FileStreamStopsAtTheReadLimit) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "big.xml", std::string(100, 'x'));
    const auto fits = OpenUrlStream(test::WidePathText(dir / "big.xml"), true, 100);
    ASSERT_TRUE(fits);
    EXPECT_EQ(test::ReadAll(*fits).size(), 100u);
    const auto over = OpenUrlStream(test::WidePathText(dir / "big.xml"), true, 99);
    ASSERT_TRUE(over);
    char buf[256];
    std::size_t n = 0;
    EXPECT_EQ(over->Read(buf, sizeof buf, n), StreamResult::Failed);
    EXPECT_EQ(over->GetError(), EFBIG);
}

TEST(UrlStream, FailedOrAbandonedWritesLeaveThePreviousFile) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "p.xml", "old");
    const std::wstring path = test::WidePathText(dir / "p.xml");
    {
        CUrlFileStream abandoned;
        ASSERT_TRUE(abandoned.Open(path, false));
        std::size_t n = 0;
        EXPECT_EQ(abandoned.Write("new", 3, n), StreamResult::Ok);
        abandoned.Abandon();
        EXPECT_FALSE(abandoned.Close());
    }
    {
        CUrlFileStream notClosed; // destroyed without Close
        ASSERT_TRUE(notClosed.Open(path, false));
        std::size_t n = 0;
        EXPECT_EQ(notClosed.Write("new", 3, n), StreamResult::Ok);
    }
    {
        CUrlFileStream badWrite;
        ASSERT_TRUE(badWrite.Open(path, false));
        std::size_t n = 0;
        EXPECT_EQ(badWrite.Write(nullptr, 3, n), StreamResult::NoData);
        EXPECT_EQ(badWrite.Write("new", 3, n), StreamResult::NoData);
        EXPECT_FALSE(badWrite.Close());
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "p.xml"), "old");
    EXPECT_TRUE(test::TempNames(dir.path()).empty());
}

TEST(UrlStream, AddressesAreCheckedBeforeAnyConnection) {
    const std::wstring tooLong =
        L"http://127.0.0.1:1/" + std::wstring(CUrlStream::kMaxAddressChars, L'a');
    const struct {
        std::wstring address;
        int error;
    } cases[] = {
        {L"http://127.0.0.1:1/a\r\nHost: evil", EINVAL},
        {L"http://127.0.0.1:1/a\tb", EINVAL},
        {std::wstring(L"http://127.0.0.1:1/a") + L'\x7F', EINVAL},
        {std::wstring(L"http://127.0.0.1:1/a") + L'\x85', EINVAL},
        {L"ftp://127.0.0.1:1/a\nb", EINVAL},
        {tooLong, ENAMETOOLONG},
        {L"http://" + std::wstring(300, L'h') + L"/x", ENAMETOOLONG},
        {L"http:", EINVAL},
        {L"http://", EINVAL},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(OpenUrlStream(c.address, true, CUrlStream::kMaxDocumentBytes, &error), nullptr);
        EXPECT_EQ(error, c.error) << std::string(c.address.begin(), c.address.end());
    }
}

TEST(UrlStream, LoginsAreNeverShown) {
    const struct {
        const wchar_t* address;
        const wchar_t* shown;
    } cases[] = {
        {L"ftp://user:secret@host/dir/file.xml", L"ftp://host/dir/file.xml"},
        {L"HTTP://user:secret@host:8080/a@b", L"HTTP://host:8080/a@b"},
        {L"http://us@er:sec@ret@host/x", L"http://host/x"},
        {L"http://host/x?user=a@b", L"http://host/x?user=a@b"},
        {L"ftp://a:b@c\nd/x", L"ftp://c?d/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CInternetStream::AddressForDisplay(c.address), c.shown);
    }
    // Also when the open fails (nothing listens on port 1).
    CFtpStream stream;
    EXPECT_FALSE(stream.Open(L"ftp://user:secret@127.0.0.1:1/f.xml", true));
    EXPECT_EQ(stream.GetAddress(), L"ftp://127.0.0.1:1/f.xml");
    EXPECT_EQ(stream.GetError(), ECONNREFUSED);
    EXPECT_EQ(stream.GetErrorText().find(L"secret"), std::wstring::npos);
    EXPECT_EQ(stream.GetErrorText().find(L"user"), std::wstring::npos);
}
