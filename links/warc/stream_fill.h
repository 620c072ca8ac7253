// What one fill of the decompressed stream gave: the answer of every container's reader.
#pragma once

enum StreamFill {
  StreamFilled,  // bytes were appended
  StreamBroken,  // damage, reported: the stream breaks after the bytes held, and goes on
  StreamEnded,   // the file's end
};
