#pragma once

class CMapProfile;

// The map profile that the settings sheet is editing: set when the sheet is made, cleared
// when it goes; its pages and list controls read it. User-interface thread only.
void SetEditedMapProfile(CMapProfile* profile);
// The edited profile into `profile`; false (null) when no sheet edits one.
bool GetEditedMapProfile(CMapProfile*& profile);
