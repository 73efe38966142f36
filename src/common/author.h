// Where users send comments and bug reports; printed by the help text, the failure
// report and the end banner.
#pragma once

inline constexpr const char *author_contact = "quillan@zorvanis.example";
