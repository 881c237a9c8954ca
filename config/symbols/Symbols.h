#pragma once

#include "config/symbols/SymDef.h"
#include "core/base/ZelBase.h"

#include <span>
#include <string>
#include <string_view>

class CZelConfig;

// The shapes of the map's polygon symbols, in four sets: "Airplanes" (the aircraft),
// "Winds" (the wind arrow), "Orientations" (the orientation arrow) and "FinalGlides" (the
// final-glide bar). Each set holds the built-in shapes first and then the shapes the user has
// added in the registry store (sections SymDefAirplane1, SymDefAirplane2, ..., SymDefWind1,
// ...); the map profiles name the shape each symbol uses (keys SymAirplane, SymOrientation,
// SymWind, SymFinalGlide).
//
// The built-in shapes are program-wide objects that live as long as the program; a set refers
// to them without owning them. The shapes read from the registry belong to their set and are
// deleted when it is emptied.
//
// The program makes one, registers it as the global "Symbols" and loads it at start-up, while
// the live settings use the registry store; after that the sets do not change. Symbols look up
// their shapes through it from any thread.
class CSymbols : public CZelBase {
public:
    static constexpr wchar_t kGlobalName[] = L"Symbols";
    // The registry sections of each set: the base followed by 1, 2, ...
    static constexpr std::wstring_view kAirplaneSections = L"SymDefAirplane";
    static constexpr std::wstring_view kWindSections = L"SymDefWind";
    static constexpr std::wstring_view kOrientationSections = L"SymDefOrientation";
    static constexpr std::wstring_view kFinalGlideSections = L"SymDefFinalGlide";

    explicit CSymbols(std::wstring name = kGlobalName);
    ~CSymbols() override;
    CSymbols(const CSymbols&) = delete;
    CSymbols& operator=(const CSymbols&) = delete;

    // Empties the four sets, then fills each with its built-in shapes followed by the shapes of
    // its registry sections (ReadSymDefs): Airplanes "Glider 1", "Glider 2", "Glider 3",
    // "Airplane"; Winds "Arrow"; Orientations "Marker"; FinalGlides "FinalGlide". Makes the
    // sets the program's look-up of shapes by name (FindAnySymDef).
    void Load(CZelConfig& registryStore);

    // The shape of that name (case ignored) from Airplanes, Winds, Orientations and
    // FinalGlides, searched in this order; none when no set has it.
    CSymDef* FindSymDef(std::wstring_view name) const;

    CSymDefSet& Airplanes() { return m_airplanes; }
    CSymDefSet& Winds() { return m_winds; }
    CSymDefSet& Orientations() { return m_orientations; }
    CSymDefSet& FinalGlides() { return m_finalGlides; }
    const CSymDefSet& Airplanes() const { return m_airplanes; }
    const CSymDefSet& Winds() const { return m_winds; }
    const CSymDefSet& Orientations() const { return m_orientations; }
    const CSymDefSet& FinalGlides() const { return m_finalGlides; }

    // The seven built-in shapes, in the order of the sets.
    static std::span<CSymDef* const> BuiltInSymDefs();

private:
    CSymDefSet m_airplanes;
    CSymDefSet m_winds;
    CSymDefSet m_orientations;
    CSymDefSet m_finalGlides;
};

// Limits of what the registry may add: sections of one set, and points of one shape.
inline constexpr int kMaxStoredSymDefs = 1000;
inline constexpr int kMaxSymDefPoints = 4096;

// Appends to the set the shapes of the sections base1, base2, ... of the store, each with the
// keys Name (text), FactorBase (double, at least 0.001), NumPoints (int, at least 1) and Points
// (NumPoints points of 4 bytes: x and y, signed 16-bit little-endian). The first section that
// is missing or incomplete (no name, a factor below 0.001 or no finite number, no points, a
// Points block missing or shorter than its points, more than kMaxSymDefPoints points) ends the
// reading; what was read before it stays. The shapes appended are owned by the set. Returns
// how many were appended.
int ReadSymDefs(CZelConfig& store, CSymDefSet& set, std::wstring_view base);
