#include "config/settings/EditedMapProfile.h"

namespace {

CMapProfile* g_edited = nullptr;

} // namespace

void SetEditedMapProfile(CMapProfile* profile) {
    g_edited = profile;
}

bool GetEditedMapProfile(CMapProfile*& profile) {
    profile = g_edited;
    return profile != nullptr;
}
