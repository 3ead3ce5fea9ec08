#pragma once

namespace tessary::WindowCaptions {

// Gives every loaded table window its node's text as caption; where two
// windows would read alike though they show different tables (of two
// connections, two databases or two schemas), each caption names where its
// table lives: "Order - shop.sqlite". Run when a window is captioned or
// unloaded, so that the Windows menu tells the windows apart.
void Update();

} // namespace tessary::WindowCaptions
