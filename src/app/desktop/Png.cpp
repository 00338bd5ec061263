// The PNG half of OutputFile.h: stb encodes into memory, the checked writer stores it.
#include <stb/stb_image_write.h>

#include <string>

#include "app/OutputFile.h"

namespace app {

std::string WritePng(const std::filesystem::path& file, int width, int height, const unsigned char* rgba, bool flip) {
  std::string bytes;
  stbi_flip_vertically_on_write(flip ? 1 : 0);
  const int ok = stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size)); },
      &bytes, width, height, 4, rgba, width * 4);
  if (!ok) return "cannot encode the picture for " + file.string();
  return WriteOutputFile(file, bytes);
}

}  // namespace app
