#pragma once
// The scene file reader: turns a scene file (objects, components and their fields, templates and
// template instances, template files) into a Scene, all or nothing. Scene::Load and Scene::Parse
// are its entry points; the engine keeps a DocumentCache so a reload reads only what changed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/TypeInfo.h"

namespace engine {

class GameObject;

/// Parsed scene and template files kept between loads: every retry and every next level
/// reloads the battle, and an unchanged file need not be read and parsed again. A file whose
/// size or modification time changed since is read afresh. Only files of a scene that loaded
/// whole are kept.
class DocumentCache {
 public:
  /// The parsed file, or null when it was never kept or changed since.
  std::shared_ptr<const Json> Find(const std::filesystem::path& file) const;
  void Keep(const std::filesystem::path& file, std::shared_ptr<const Json> doc);
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::shared_ptr<const Json> doc;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

/// Fills a template instance of a scene file: its own name and placement kept, the template's
/// tag and layer where it sets none, and the template's components and children copied in with
/// their fields (defined beside the cloning in Scene.cpp).
void CloneInto(const GameObject& original, GameObject& target);

}  // namespace engine
