#include "core/base/Installed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An upward interface as a lower layer declares it: the bodies are the fall-backs.
class Greeting {
public:
    virtual ~Greeting() = default;
    virtual std::wstring Name() { return L"nobody"; }
    virtual int Count() { return 0; }
};

class Program : public Greeting {
public:
    explicit Program(std::wstring name) : m_name(std::move(name)) {}
    std::wstring Name() override { return m_name; }

private:
    std::wstring m_name;
};

TEST(Installed, WithoutAnInstallationTheFallBackAnswers) {
    EXPECT_FALSE(Installed<Greeting>::IsInstalled());
    EXPECT_EQ(Installed<Greeting>::Get().Name(), L"nobody");
    EXPECT_EQ(Installed<Greeting>::Get().Count(), 0);
    // Always the same fall-back object.
    EXPECT_EQ(&Installed<Greeting>::Get(), &Installed<Greeting>::Get());
}

TEST(Installed, InstallReplacesAndGivesBackThePrevious) {
    Program first(L"first");
    Program second(L"second");
    EXPECT_EQ(Installed<Greeting>::Install(&first), nullptr);
    EXPECT_TRUE(Installed<Greeting>::IsInstalled());
    EXPECT_EQ(Installed<Greeting>::Get().Name(), L"first");
    // A function the implementation leaves alone keeps its fall-back.
    EXPECT_EQ(Installed<Greeting>::Get().Count(), 0);
    EXPECT_EQ(Installed<Greeting>::Install(&second), &first);
    EXPECT_EQ(Installed<Greeting>::Get().Name(), L"second");
    EXPECT_EQ(Installed<Greeting>::Install(nullptr), &second);
    EXPECT_FALSE(Installed<Greeting>::IsInstalled());
    EXPECT_EQ(Installed<Greeting>::Get().Name(), L"nobody");
}

TEST(Installed, ScopedInstallsNestAndRestore) {
    Program outer(L"outer");
    Program inner(L"inner");
    {
        ScopedInstall<Greeting> useOuter{outer};
        EXPECT_EQ(Installed<Greeting>::Get().Name(), L"outer");
        {
            ScopedInstall<Greeting> useInner{inner};
            EXPECT_EQ(Installed<Greeting>::Get().Name(), L"inner");
        }
        EXPECT_EQ(Installed<Greeting>::Get().Name(), L"outer");
    }
    EXPECT_FALSE(Installed<Greeting>::IsInstalled());
}

} // namespace
