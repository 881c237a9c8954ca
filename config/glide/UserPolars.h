#pragma once

#include "config/glide/GliderPolar.h"

#include <span>
#include <vector>

class CZelConfig;

// The pilot's own polars in a configuration store: group "UserPolars", keys "PolarLen"
// (default 72) and "Polars", holding the block of CGliderPolar::SetUserPolars. The polar
// record needs nothing of a store and the store knows single polars only, so the stored list
// sits above both.

// Reading replaces out (empty when nothing is stored).
void GetUserPolars(CZelConfig& store, std::vector<CGliderPolar>& out);
bool SetUserPolars(CZelConfig& store, std::span<const CGliderPolar> polars);
