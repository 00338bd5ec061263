// The game's registry: scene files name component types by the class names as the code spells
// them, odd spellings and all, so a type found under another name breaks every scene that uses it.
#include <gtest/gtest.h>

#include <typeindex>

#include "GameModule.h"
#include "combat/hurdlesDetector.h"
#include "deploy/UIparticleHandler.h"
#include "deploy/UpgradeReferanceScript.h"
#include "platform/Navigation.h"
#include "platform/TypeInfo.h"
#include "ranged/E_RiderTargetRange.h"

namespace {

TEST(GameModule, TypesAreFoundUnderTheNamesScenesUse) {
  game::RegisterGameTypes();
  const std::pair<const char*, std::type_index> known[] = {
      {"hurdlesDetector", typeid(game::hurdlesDetector)},
      {"UpgradeReferanceScript", typeid(game::UpgradeReferanceScript)},
      {"UIparticleHandler", typeid(game::UIparticleHandler)},
      {"E_RiderTargetRange", typeid(game::E_RiderTargetRange)},
      {"NavMeshAgent", typeid(engine::NavMeshAgent)},
  };
  for (const auto& [name, type] : known) {
    const engine::TypeInfo* info = engine::TypeRegistry::Find(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->type, type) << name;
    EXPECT_EQ(info->name, name);
  }
  EXPECT_EQ(engine::TypeRegistry::Find("HurdlesDetector"), nullptr) << "names match case for case";
  EXPECT_EQ(engine::TypeRegistry::Find("game::hurdlesDetector"), nullptr);
}

}  // namespace
