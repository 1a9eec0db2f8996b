// Serving the message loop from inside long work.
#pragma once

namespace tervane {

// Lets waiting window messages and host calls run. Called after every point of a read or
// write, so it must cost next to nothing: it looks at the clock only every 64th call and runs
// the loop only when 10 ms have passed since it last did.
void ServeMessageLoop();

}  // namespace tervane
