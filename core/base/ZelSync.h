#pragma once

#include "core/base/ZelBase.h"

#include <string>

// Common root of the named locks and events; adds nothing but the name.
class CZelSync : public CZelBase {
public:
    explicit CZelSync(std::wstring name = {}) : CZelBase(std::move(name)) {}
    ~CZelSync() override = default;

    CZelSync(const CZelSync&) = delete;
    CZelSync& operator=(const CZelSync&) = delete;
};
