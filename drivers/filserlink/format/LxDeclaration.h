#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

inline constexpr std::size_t kDeclarationSize = 349, kClassBlockSize = 9,
                             kMaxDeclarationPoints = 12;
inline constexpr int kTooManyPoints = -1; // drv::kFailed: more than 12 point lines

// True when the declaration's class index says the class name is in the separate class block.
bool DeclarationUsesClassBlock(std::span<const std::uint8_t> image); // class index 7

// DevReadDecl's text (system code page, CR LF); false for an image of another size.
bool DeclarationText(std::span<const std::uint8_t> image, std::span<const std::uint8_t> classBlock,
                     std::string& text);

// DevWriteDecl's image and class block from its text; 0 or kTooManyPoints (nothing built).
int DeclarationImage(std::string_view text, std::vector<std::uint8_t>& image,
                     std::vector<std::uint8_t>& classBlock);

} // namespace lx
