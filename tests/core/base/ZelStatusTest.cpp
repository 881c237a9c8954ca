#include "core/base/ZelStatus.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

ZelStatus Write(bool diskFull) {
    return diskFull ? ZelStatus::Failed(ENOSPC) : ZelStatus();
}

TEST(ZelStatus, OkByDefault) {
    const ZelStatus ok;
    EXPECT_TRUE(ok.IsOk());
    EXPECT_TRUE(ok);
    EXPECT_EQ(ok.Error(), 0);
    EXPECT_FALSE(ok.Code());
    EXPECT_EQ(Write(false), ZelStatus());
}

TEST(ZelStatus, AFailureCarriesTheSystemErrorForTheUsersMessage) {
    const ZelStatus full = Write(true);
    EXPECT_FALSE(full.IsOk());
    EXPECT_FALSE(full);
    EXPECT_EQ(full.Error(), ENOSPC);
    EXPECT_EQ(full.Code(), std::errc::no_space_on_device);
    EXPECT_FALSE(full.Code().message().empty());
    EXPECT_NE(full, ZelStatus());
}

TEST(ZelStatus, AFailureWithoutAnErrorIsStillAFailure) {
    EXPECT_EQ(ZelStatus::Failed(0).Error(), EIO);
    errno = EACCES;
    EXPECT_EQ(ZelStatus::FromErrno().Error(), EACCES);
    errno = 0;
    EXPECT_FALSE(ZelStatus::FromErrno());
}

} // namespace
