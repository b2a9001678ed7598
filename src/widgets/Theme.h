#pragma once

// The look of all three programs: one style and palette, so every window looks of a piece.
namespace theme {
void apply();
}
