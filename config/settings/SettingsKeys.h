#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class CMapProfile;
class CSettings;

// The key table of the settings: for every key of every group its section, kind, rules and
// default, and where the value lives in a CSettings (or in a CMapProfile for the keys of the
// map profiles). Loading, saving, the defaults of the plain values and the tests all walk
// this table, in the order in which the groups and keys are stored.

// Kinds of stored values (the store interface's kinds, and the lists built on them).
enum class SettingKind : std::uint8_t {
    Int,           // std::int32_t
    Bool,          // bool
    Double,        // double
    Angle,         // double in radians, stored in degrees
    String,        // std::wstring
    Font,          // CFontDesc
    Fill,          // CFillDesc
    ZoomFill,      // ZoomFillSetting
    ZoomFillStyle, // ZoomFillStyleSetting
    LabelStyle,    // LabelStyleValue
    ColorScheme,   // CColorScheme
    Polar,         // CGliderPolar
    Binary,        // std::array<std::uint8_t, maxBytes>: a longer stored block is cut
    ByteList,      // std::vector<std::uint8_t>
    IdList,        // std::vector<std::int32_t>, stored as a byte block
    WordList,      // std::vector<std::uint16_t>, stored as a byte block
    HistoryList,   // CStrList, stored as <key>Cnt and <key>0, <key>1, ...
    ZoneText,      // CObsZone, stored as its zone text
    SchemeList,    // CColorSchemeList, stored as <key>0, <key>1, ... (colour schemes)
    SymbolList,    // the profile's map symbols, each in its own record of the section
    MapProfiles,   // no value: the place of the two profiles' groups in stored order
    TaskGroup,     // no value: the place of group "Task", the flown task (CSettings::Load, Save)
    ZoomSteps,     // no value: the place of group "Zoom", the zoom-step list (Load, Save)
};

enum SettingFlag : std::uint16_t {
    kSettingReadOnly = 0x001,        // read, never written
    kSettingWriteOnly = 0x002,       // written (the default text), never read back
    kSettingOnce = 0x004,            // read only by the first complete load of a start-up
    kSettingWriteDefault = 0x008,    // the default is written, whatever the field holds
    kSettingNotNegative = 0x010,     // a negative value read becomes 0
    kSettingMenuVersion = 0x020,     // when found, the menu version becomes the store's Version
    kSettingDegreesIfMarked = 0x040, // degrees only when the section's LaLoUnit reads "deg"
    kSettingProfile = 0x080,         // a map profile's key: section = group + "1" or "2"
    kSettingUsDefault = 0x100,       // text2 is the default in US units
    kSettingProfile2Default = 0x200, // number2 is the default of the second profile
    kSettingProgramWide = 0x400,     // the value is kept outside the object
    kSettingDerivedDefault = 0x800,  // the default is computed by the constructor or SetDefaults
};

struct SettingKey {
    std::wstring_view group; // section; for a profile key the group word without its digit
    std::wstring_view key;   // for HistoryList and SchemeList the prefix of the stored keys
    SettingKind kind;
    std::uint16_t flags;
    // The value's address in its owner (a CSettings, or a CMapProfile for profile keys);
    // null for write-only constants and for MapProfiles.
    void* (*field)(void* owner);
    // Defaults of the plain kinds: number for Int, Bool, Double and Angle (number2 in the
    // second profile with kSettingProfile2Default), text for String (text2 in US units with
    // kSettingUsDefault). The composite kinds get theirs from the constructor.
    double number;
    double number2;
    std::wstring_view text;
    std::wstring_view text2;
    std::uint32_t maxBytes; // Binary: size of the block

    bool Is(std::uint16_t flag) const { return (flags & flag) != 0; }
    void* Field(CSettings& settings) const;
    void* Field(CMapProfile& profile) const;
};

// The groups of the settings object in stored order; the entry of kind MapProfiles marks
// where the groups of profile 1 and then profile 2 follow, those of kinds TaskGroup and
// ZoomSteps where the program-wide groups "Task" and "Zoom" follow (they hold no value of the
// settings object).
std::span<const SettingKey> SettingsKeyTable();
// The keys of one map profile in stored order (groups Map, Fonts, MapPaint, Flight, Task,
// Points, Airspace, Symbols).
std::span<const SettingKey> MapProfileKeyTable();
