#include "XmlTestSupport.h"
#include "config/xml/FtpStream.h"
#include "config/xml/HttpStream.h"
#include "config/xml/OpenUrlStream.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// The network streams against real servers on the loopback interface, started by the tests.

namespace {

// A document with every byte value, so a text-mode transfer would show.
std::string Document() {
    std::string doc = "<?xml version=\"1.0\"?>\r\n<Points>\r\n";
    for (int i = 0; i < 256; ++i) {
        doc += static_cast<char>(i);
    }
    return doc + "\n</Points>\r\n";
}

class NetworkStreams : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The servers are on this machine: no proxy of the environment stands between.
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
    }
    void SetUp() override {
        test::WriteFileBytes(m_dir / "wp.xml", Document());
        std::filesystem::create_directory(m_dir / "sub dir");
        test::WriteFileBytes(m_dir / "sub dir" / "\xC3\xA4.xml", "<A/>");
    }

    test::TempDir m_dir;
};

} // namespace

TEST_F(NetworkStreams, HttpFetchesTheDocumentFromTheNamedPort) {
    const auto server = test::LoopbackServer::Http(m_dir.path());
    ASSERT_TRUE(server) << "python3 -m http.server did not start";
    const std::wstring base = server->Base();
    for (const std::wstring& address : {base + L"/wp.xml", L"HTTP" + base.substr(4) + L"/wp.xml",
                                        L"hTTp" + base.substr(4) + L"/wp.xml"}) {
        int error = -1;
        const auto stream = OpenUrlStream(address, true, CUrlStream::kMaxDocumentBytes, &error);
        ASSERT_TRUE(stream);
        EXPECT_EQ(error, 0);
        EXPECT_NE(dynamic_cast<CHttpStream*>(stream.get()), nullptr);
        EXPECT_EQ(test::ReadAll(*stream), Document());
        EXPECT_TRUE(stream->Close());
        std::size_t n = 0;
        char byte;
        EXPECT_EQ(stream->Read(&byte, 1, n), StreamResult::Failed);
    }
    // Blanks and non-ASCII characters in the path are escaped on the way.
    const auto escaped = OpenUrlStream(base + L"/sub dir/\u00E4.xml", true);
    ASSERT_TRUE(escaped);
    EXPECT_EQ(test::ReadAll(*escaped), "<A/>");
    // A folder without its "/" is redirected to the listing, which is followed.
    const auto redirected = OpenUrlStream(base + L"/sub%20dir", true);
    ASSERT_TRUE(redirected);
    EXPECT_NE(test::ReadAll(*redirected).find("<html"), std::string::npos);
}

TEST_F(NetworkStreams, HttpAnswersOtherThanSuccessFailTheOpen) {
    const auto server = test::LoopbackServer::Http(m_dir.path());
    ASSERT_TRUE(server);
    int error = 0;
    std::wstring text;
    EXPECT_EQ(OpenUrlStream(server->Base() + L"/missing.xml", true, CUrlStream::kMaxDocumentBytes,
                            &error, &text),
              nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(text, L"HTTP 404");
    // Nothing listens on the port the address names any more.
    const std::wstring gone =
        L"http://127.0.0.1:" + std::to_wstring(test::FreeLoopbackPort()) + L"/wp.xml";
    EXPECT_EQ(OpenUrlStream(gone, true, CUrlStream::kMaxDocumentBytes, &error), nullptr);
    EXPECT_EQ(error, ECONNREFUSED);
}

TEST_F(NetworkStreams, LargerThanTheLimitFailsRatherThanBeingCut) {
    const auto http = test::LoopbackServer::Http(m_dir.path());
    const auto ftp = test::LoopbackServer::Ftp(m_dir.path());
    ASSERT_TRUE(http && ftp);
    const std::size_t size = Document().size();
    for (const std::wstring& address : {http->Base() + L"/wp.xml", ftp->Base() + L"/wp.xml"}) {
        int error = 0;
        EXPECT_EQ(OpenUrlStream(address, true, size - 1, &error), nullptr);
        EXPECT_EQ(error, EFBIG);
        const auto exact = OpenUrlStream(address, true, size);
        ASSERT_TRUE(exact);
        EXPECT_EQ(test::ReadAll(*exact), Document());
    }
}

TEST_F(NetworkStreams, FtpReadsBinaryAnonymously) {
    const auto server = test::LoopbackServer::Ftp(m_dir.path());
    ASSERT_TRUE(server) << "python3 -m pyftpdlib did not start";
    const auto stream = OpenUrlStream(L"FTP" + server->Base().substr(3) + L"/wp.xml", true);
    ASSERT_TRUE(stream);
    EXPECT_NE(dynamic_cast<CFtpStream*>(stream.get()), nullptr);
    EXPECT_EQ(test::ReadAll(*stream), Document());
    EXPECT_TRUE(stream->Close());

    int error = 0;
    EXPECT_EQ(OpenUrlStream(server->Base() + L"/missing.xml", true, CUrlStream::kMaxDocumentBytes,
                            &error),
              nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(NetworkStreams, FtpLoginGoesToTheServerButIsNotKept) {
    const auto server = test::LoopbackServer::Ftp(m_dir.path(), "pilot", "s3cret");
    ASSERT_TRUE(server);
    const std::wstring hostPort = server->Base().substr(6); // after "ftp://"
    CFtpStream stream;
    ASSERT_TRUE(stream.Open(L"ftp://pilot:s3cret@" + hostPort + L"/wp.xml", true));
    EXPECT_EQ(stream.GetAddress(), server->Base() + L"/wp.xml");
    EXPECT_EQ(test::ReadAll(stream), Document());
    EXPECT_TRUE(stream.Close());

    // Anonymous and wrong logins are refused, and the password is not in what is kept.
    CFtpStream refused;
    EXPECT_FALSE(refused.Open(server->Base() + L"/wp.xml", true));
    EXPECT_EQ(refused.GetError(), EACCES);
    EXPECT_FALSE(refused.Open(L"ftp://pilot:wrong@" + hostPort + L"/wp.xml", true));
    EXPECT_EQ(refused.GetError(), EACCES);
    EXPECT_EQ(refused.GetAddress().find(L"wrong"), std::wstring::npos);
    EXPECT_EQ(refused.GetErrorText().find(L"wrong"), std::wstring::npos);
}
