#!/usr/bin/env python3
"""Writes the battle scene, its templates and animation controllers as JSON under assets/.

The battle content is data; this script is how we author it so that twenty levels, their armies
and every template stay consistent. Run it after changing the content, then commit its output:
    python3 tools/make_battle.py
To see whether the committed files are still what it writes (the test command does):
    python3 tools/make_battle.py --check
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # the check runs in the source tree: leave no cache folder in it
from content_check import run  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Side colours chosen to stay apart for colour-blind players on every ground: a bright blue
# (blue survives the red-green deficiencies) against a dark crimson (darker than any ground, so it
# reads by lightness where its hue is lost). Each side also has a shape of its own on the head:
# a white crest for the troops, black horns for the enemies. These four are written to
# assets/sides.json as well: the renderer is built with them, to swap exactly these colours for
# the colour-blind palette.
BLUE = [0.16, 0.47, 1.0, 1]
BLUE_DARK = [0.08, 0.24, 0.66, 1]
ORANGE = [0.70, 0.07, 0.13, 1]  # the enemy's colour (crimson); the name stays for the content's history
ORANGE_DARK = [0.36, 0.03, 0.07, 1]
CREST = [0.97, 0.97, 1.0, 1]
HORN = [0.10, 0.09, 0.09, 1]
# Models are drawn larger than the bodies the game moves, so they read on a phone.
PERSON_SCALE = 1.35
HORSE_SCALE = 1.2
SKIN = [0.96, 0.80, 0.64, 1]
STEEL = [0.78, 0.80, 0.84, 1]
WOOD = [0.55, 0.36, 0.20, 1]
HORSE = [0.45, 0.30, 0.18, 1]
DARK = [0.15, 0.15, 0.17, 1]
STONE = [0.55, 0.55, 0.58, 1]
GRASS = [0.36, 0.62, 0.30, 1]
WHITE = [1, 1, 1, 1]


def obj(name, components=(), children=(), **kw):
    o = {"name": name}
    o.update(kw)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_, **fields):
    c = {"type": type_}
    c.update(fields)
    return c


def look(shape, size, offset=(0, 0, 0), color=WHITE, pose="None", phase=0.0, shadow=True):
    return comp("Look", shape=shape, size=list(size), offset=list(offset), color=color, pose=pose, phase=phase,
                castShadow=shadow)


def part(name, *looks, position=(0, 0, 0), rotation=None):
    o = obj(name, list(looks), position=list(position))
    if rotation:
        o["rotation"] = list(rotation)
    return o


# ---- people ---------------------------------------------------------------------------------------

def enlarge(o, scale, lift=0.0):
    """Scales every look under an object about the object's origin (sizes and offsets), raised by
    `lift`: the objects themselves keep their places, so the battle is unchanged."""
    for c in o.get("components", []):
        if c["type"] == "Look":
            c["size"] = [round(v * scale, 4) for v in c["size"]]
            c["offset"] = [round(c["offset"][0] * scale, 4), round(c["offset"][1] * scale + lift, 4),
                           round(c["offset"][2] * scale, 4)]
    for ch in o.get("children", []):
        enlarge(ch, scale, lift)
    return o


def side_mark(enemy, y):
    """The shape beside the colour: horns for the enemies, a crest for the troops."""
    if enemy:
        return [look("Cone", (0.12, 0.3, 0.12), (-0.2, y + 0.12, 0), HORN, "Head"),
                look("Cone", (0.12, 0.3, 0.12), (0.2, y + 0.12, 0), HORN, "Head")]
    return [look("Box", (0.07, 0.26, 0.42), (0, y + 0.15, -0.02), CREST, "Head")]


def person(body, trim, kit, enemy=False):
    """Child 0 is the model (popped in and turned by the game); it holds the limbs and the kit."""
    limbs = [
        part("Body", look("Capsule", (0.55, 0.8, 0.4), (0, 0.95, 0), body, "Body")),
        part("Head", look("Sphere", (0.36, 0.36, 0.36), (0, 1.55, 0), SKIN, "Head")),
        part("Helmet", look("Sphere", (0.4, 0.22, 0.4), (0, 1.68, 0), trim, "Head"), *side_mark(enemy, 1.68)),
        part("LegL", look("Box", (0.18, 0.55, 0.2), (-0.13, 0.3, 0), trim, "Leg", 0.0)),
        part("LegR", look("Box", (0.18, 0.55, 0.2), (0.13, 0.3, 0), trim, "Leg", 0.5)),
    ]
    return enlarge(obj("Model", children=limbs + kit), PERSON_SCALE)


def kit_sword(color):
    return [part("Sword", look("Box", (0.08, 0.08, 0.8), (0.35, 1.0, 0.35), STEEL, "Weapon")),
            part("Shield", look("Cylinder", (0.5, 0.08, 0.5), (-0.35, 1.0, 0.15), color, "None"),
                 rotation=(90, 0, 0))]


def kit_bow():
    return [part("Bow", look("Box", (0.06, 0.9, 0.06), (0.35, 1.05, 0.25), WOOD, "Weapon")),
            part("Quiver", look("Cylinder", (0.18, 0.5, 0.18), (-0.15, 1.1, -0.25), WOOD))]


def kit_gun():
    return [part("Gun", look("Box", (0.12, 0.14, 0.9), (0.25, 1.05, 0.45), DARK, "Weapon"))]


def kit_stone():
    return [part("Stone", look("Sphere", (0.32, 0.32, 0.32), (0.35, 1.3, 0.1), STONE, "Weapon"))]


def kit_bomb():
    return [part("Bomb", look("Sphere", (0.42, 0.42, 0.42), (0.35, 1.2, 0.1), DARK, "Weapon")),
            part("Fuse", look("Cylinder", (0.06, 0.18, 0.06), (0.35, 1.47, 0.1), [0.95, 0.8, 0.2, 1], "Weapon"))]


def tilted(offset, x_degrees):
    """A look's offset for a part turned `x_degrees` about its x axis, such that the look sits at
    `offset` in the part's parent (a look's offset is in its object's frame, which the turn carries
    along: the horse's barrel once lay on the ground in front of its legs)."""
    a = math.radians(x_degrees)
    y, z = offset[1], offset[2]
    return (offset[0], round(y * math.cos(a) + z * math.sin(a), 4), round(-y * math.sin(a) + z * math.cos(a), 4))


def horse_model(color, saddle):
    return enlarge(obj("Model", children=[
        part("Barrel", look("Capsule", (0.7, 1.6, 0.7), tilted((0, 1.05, 0), 90), color, "Body"), rotation=(90, 0, 0)),
        part("Neck", look("Box", (0.35, 0.7, 0.35), tilted((0, 1.55, 0.75), -30), color, "Body"), rotation=(-30, 0, 0)),
        part("HeadH", look("Box", (0.3, 0.3, 0.6), (0, 1.95, 1.05), color, "Head")),
        part("Saddle", look("Box", (0.72, 0.12, 0.6), (0, 1.42, 0), saddle)),
        part("LegFL", look("Box", (0.16, 0.8, 0.16), (-0.22, 0.4, 0.55), color, "Leg", 0.0)),
        part("LegFR", look("Box", (0.16, 0.8, 0.16), (0.22, 0.4, 0.55), color, "Leg", 0.5)),
        part("LegBL", look("Box", (0.16, 0.8, 0.16), (-0.22, 0.4, -0.55), color, "Leg", 0.5)),
        part("LegBR", look("Box", (0.16, 0.8, 0.16), (0.22, 0.4, -0.55), color, "Leg", 0.0)),
    ]), HORSE_SCALE)


def rider(body, trim, kit, sensor, controller, enemy=False):
    """The rider sits on the saddle; its own animation has the riding layer and the attack layer."""
    return enlarge(obj("Rider", [
        comp("Animator", controller=controller, layerWeights=[1, 0]),
        sensor,
    ], [
        part("Torso", look("Capsule", (0.5, 0.75, 0.38), (0, 0.45, 0), body, "Body")),
        part("Head", look("Sphere", (0.34, 0.34, 0.34), (0, 1.0, 0), SKIN, "Head")),
        part("Helmet", look("Sphere", (0.38, 0.2, 0.38), (0, 1.12, 0), trim, "Head"), *side_mark(enemy, 1.12)),
    ] + kit, position=[0, 1.45, 0]), PERSON_SCALE, 1.45 * (HORSE_SCALE - 1))


# ---- templates --------------------------------------------------------------------------------------

def troop_common(kind, health, speed, stopping, extra, model, rider_obj=None, fire_rate=1.0, controller="Troop",
                 prefabs=None):
    pf = dict(enemyType=kind, fireRate=fire_rate, firePoint=".")
    if rider_obj is not None:
        pf["HorseRider"] = "Rider"
    for key, name in (prefabs or {}).items():
        pf[key] = {"template": name}
    if "firePoint" in pf and any(k in (prefabs or {}) for k in ("bulletPrefab", "BowArrowPrefab", "StoneThrowPrefab", "PanzerBombPrefab")):
        pf["firePoint"] = "FirePoint"
    comps = [
        comp("PlayerForce", **pf),
        comp("HealthSystem", Health=health, isEnemyForce=True),
        comp("NavMeshAgent", speed=speed, stoppingDistance=stopping, radius=0.45),
        comp("Animator", controller=controller),
        comp("SphereCollider", radius=0.5, center=[0, 0.9, 0]),
    ] + extra
    children = [model]
    if rider_obj is not None:
        children.append(rider_obj)
    children.append(obj("FirePoint", position=[0, 1.3, 0.6]))
    return comps, children


def troop(name, kind, health, speed, stopping, extra, model, rider_obj=None, fire_rate=1.0, controller="Troop",
          prefabs=None):
    comps, children = troop_common(kind, health, speed, stopping, extra, model, rider_obj, fire_rate, controller,
                                   prefabs)
    return obj(name, comps, children, tag="Untagged", layer="Force")


def shoot(reach):
    """The shooting part of a troop that fires at its sensor's target from `reach` away."""
    return comp("ShootTarget", range=reach)


def melee_templates():
    """A swordsman, then a knight on horseback, then a heavy knight."""
    melee_sensor = comp("PlayerTargetRange", range=9, keepRealAnimator=True)
    t = []
    t.append(troop("MelleAttackChar", "Meele_Force", 100, 4.2, 1.3, [melee_sensor],
                   person(BLUE, BLUE_DARK, kit_sword(BLUE_DARK))))
    t.append(troop("MelleAttackChar_L2", "Horse_Force", 800, 5.5, 1.6, [shoot(0)],
                   horse_model(HORSE, BLUE),
                   rider(BLUE, BLUE_DARK, kit_sword(BLUE_DARK), comp("RiderTargetRange", range=10), "Rider"),
                   controller="Horse"))
    t.append(troop("MelleAttackChar_L3", "Horse_Force", 1200, 6.0, 1.6, [shoot(0)],
                   horse_model(DARK, BLUE),
                   rider(BLUE_DARK, STEEL, kit_sword(STEEL), comp("RiderTargetRange", range=11), "Rider"),
                   controller="Horse"))
    return t


def ranged_templates():
    """An archer, a stone thrower, a horse archer."""
    t = []
    t.append(troop("PanelForceChar", "Archer_Force", 80, 0, 0, [shoot(15)],
                   person(BLUE, [0.2, 0.55, 0.3, 1], kit_bow()), fire_rate=1.2, controller="TroopArcher",
                   prefabs={"BowArrowPrefab": "PlayerArrow"}))
    t.append(troop("PanelForceChar_L2", "StoneThrow_Force", 110, 0, 0, [shoot(13)],
                   person(BLUE, STONE, kit_stone()), fire_rate=1.5, controller="TroopThrower",
                   prefabs={"StoneThrowPrefab": "Stone"}))
    t.append(troop("PanelForceChar_L3", "Horse_Archer_Force", 200, 0, 0, [shoot(17)],
                   horse_model(HORSE, [0.2, 0.55, 0.3, 1]),
                   rider(BLUE, [0.2, 0.55, 0.3, 1], kit_bow(), comp("RiderTargetRange", range=0), "RiderArcher"),
                   fire_rate=1.0, controller="Horse", prefabs={"BowArrowPrefab": "PlayerArrow"}))
    return t


def equipped_templates():
    """A gunner, a bomb thrower, a heavy bomb thrower."""
    t = []
    t.append(troop("EquippedForceChar", "Equipped_Force", 90, 0, 0, [shoot(13)],
                   person(BLUE, DARK, kit_gun()), fire_rate=0.8, controller="TroopGunner",
                   prefabs={"bulletPrefab": "Bullet"}))
    t.append(troop("EquippedForceChar_L2", "Panzer_Force", 130, 0, 0, [shoot(16)],
                   person(BLUE, DARK, kit_bomb()), fire_rate=1.2, controller="TroopGunner",
                   prefabs={"PanzerBombPrefab": "Bomb"}))
    t.append(troop("EquippedForceChar_L3", "Panzer_Force", 220, 0, 0, [shoot(18)],
                   person(BLUE_DARK, STEEL, kit_bomb()), fire_rate=0.9, controller="TroopGunner",
                   prefabs={"PanzerBombPrefab": "Bomb"}))
    return t


# ---- the troop kinds ---------------------------------------------------------------------------------
# One row per kind of the action row, in the order of the game's own table of kinds
# (src/battle/TroopKinds.h): the content half of a kind. Each row has
#   control    the action button the player presses to choose it (named as the manager's button field
#              when the kind has a bar of its own), and the manager's operation it calls;
#   templates  its three templates (levels 1 to 3; the game maps unit levels 1 to 6 onto them), or
#              None for walls, whose templates are HurdlesManager's, one per level;
#   picture    the sprite on its button, and the stem of its level sprites in the shop;
#   bar        its energy bar: the stored level's id and the energy figures; or shares: the control
#              whose bar it spends from, with label and shares_text shown in place of a bar;
#   shop       its entry in the upgrade panel: title, price by the level it is bought at (1 to 5; the
#              sixth is never charged), and what each next level (2 to 6) gives.
#
# A first run starts with 300000 and every death pays only 10 (a round of twenty levels brings in
# about 4000), so the start money is the campaign's budget: it buys about five of the fifteen
# purchases, and the player chooses which. The purchases that bring a new troop cost the most:
# melee 2 -> 3 (the horse knight) and 4 -> 5 (the heavy knight), ranged 1 -> 2 (the stone thrower),
# 2 -> 3 (the horse archer, and the bomb thrower for the gun) and 4 -> 5 (the heavy bomb thrower);
# the steps between them are cheaper. Walls grow sturdier at every level and are the cheapest way to
# spend. Both troop kinds to their second template cost 250000; one kind to its top template 275000
# (melee) or 300000 (ranged); walls to the top 270000.
KINDS = [
    dict(name="melee", control="MeeleButton", select="MelleSelectedCharacterButton", templates=melee_templates,
         picture="melee", bar=dict(unique="Melee", capacity=10, total=40, speed=2.6, start=20),
         shop=dict(entry="MeleeUpgrade", title="Melee troops", prices=[30000, 80000, 45000, 120000, 75000, 0],
                   next=["swordsman", "knight on horseback", "knight on horseback", "heavy knight", "heavy knight"])),
    dict(name="ranged", control="ArrowsButton", select="PanelSelectedCharacterButton", templates=ranged_templates,
         picture="archer", bar=dict(unique="Ranged", capacity=15, total=45, speed=2.4, start=30),
         shop=dict(entry="RangedUpgrade", title="Ranged troops", prices=[50000, 90000, 50000, 110000, 75000, 0],
                   next=["stone thrower, gunner", "horse archer, bomb thrower", "horse archer, bomb thrower",
                         "horse archer, heavy bomber", "horse archer, heavy bomber"])),
    dict(name="equipped", control="EquippedButton", select="EquippedSelectedCharacterButton",
         templates=equipped_templates, picture="gun", label="GUN", shares="ArrowsButton", shares_text="bow energy"),
    dict(name="hurdle", control="ObstacleButton", select="HurdleButton", templates=None,
         picture="hurdle", bar=dict(unique="Hurdle", capacity=5, total=30, speed=3.0, start=30),
         shop=dict(entry="HurdleUpgrade", title="Walls", prices=[25000, 35000, 50000, 70000, 90000, 0],
                   next=["taller wooden wall", "stone wall", "taller stone wall", "iron wall", "steel wall"])),
]


def kind_named(control):
    return next(k for k in KINDS if k["control"] == control)


def barred_kinds():
    """The kinds with a bar of their own: the manager's buttons, the ones a selection highlights."""
    return [k for k in KINDS if "bar" in k]


def template_names():
    return [t["name"] for k in KINDS if k["templates"] for t in k["templates"]()]


def player_templates():
    return [t for k in KINDS if k["templates"] for t in k["templates"]()]


def enemy(name, kind, health, stopping, extra, model, rider_obj=None, thrower=False, controller="EnemyFoot",
          variants=True, fire_rate=1.5):
    ai = dict(CurrentEnemyType=kind, CanAttack=True, ArcherThrower=thrower, fireRate=fire_rate, firePoint="FirePoint",
              BowArrowPrefab={"template": "EnemyArrow"})
    if variants:
        ai.update(CanUpdateAnimator=True, animator1=controller + "A", animator2=controller + "B",
                  animator3=controller + "C", animator4=controller + "D")
    if rider_obj is not None:
        ai["HorseRider"] = "Rider"
    comps = [
        comp("EnemyAi", **ai),
        comp("HealthSystem", Health=health, isPlayerForce=True),
        comp("NavMeshAgent", speed=3, stoppingDistance=stopping, radius=0.45),
        comp("Animator", controller=controller + ("A" if variants else "")),
        comp("SphereCollider", radius=0.5, center=[0, 0.9, 0]),
    ] + extra
    children = [model]
    if rider_obj is not None:
        children.append(rider_obj)
    children.append(obj("FirePoint", position=[0, 1.6, 0.6]))
    return obj(name, comps, children, layer="Enemy")


def enemy_templates():
    t = []
    t.append(enemy("EnemySoldier", "Meele_Enemy", 100, 1.3, [comp("EnemiesObjectRange", range=6)],
                   person(ORANGE, HORN, kit_sword(ORANGE_DARK), enemy=True)))
    thrower = enemy("EnemyThrower", "Meele_Enemy", 90, 4.5, [comp("EnemiesObjectRange", range=6)],
                    person(ORANGE, HORN, kit_stone(), enemy=True), thrower=True, controller="EnemyThrower")
    thrower["components"][0]["BowArrowPrefab"] = {"template": "EnemyStone"}
    t.append(thrower)
    # The horseman is armoured: it takes three arrows or a hundred and ten of a swordsman's blows
    # (thirty-seven of a horse knight's), and he rides faster than the ranks walk.
    horseman = enemy("EnemyHorseman", "Hourse_Enemy", 1100, 1.6, [],
                     horse_model(DARK, ORANGE),
                     rider(ORANGE, HORN, kit_sword(ORANGE_DARK), comp("E_RiderTargetRange", range=7), "EnemyRider",
                           enemy=True),
                     controller="EnemyHorse", variants=False)
    horseman["components"][0]["minimumRunSpeed"], horseman["components"][0]["maximumRunSpeed"] = 3.5, 4.2
    t.append(horseman)
    t.append(enemy("EnemyHorseArcher", "Archer_Enemy", 140, 9, [comp("EShootTarget", range=12)],
                   horse_model(HORSE, ORANGE_DARK),
                   rider(ORANGE, HORN, kit_bow(), comp("E_RiderTargetRange", range=12), "EnemyRiderArcher",
                         enemy=True),
                   controller="EnemyHorse", variants=False, fire_rate=1.6))
    return t


def boss_templates():
    """The bosses of every fifth level: bigger and much tougher than the ranks, slower on their feet,
    with the same behaviour as the soldier and the horseman they are made from."""
    gold = [0.95, 0.75, 0.2, 1]
    brute = enemy("EnemyBossBrute", "Meele_Enemy", 2400, 1.8, [comp("EnemiesObjectRange", range=7)],
                  person(ORANGE_DARK, gold, kit_sword(gold)))
    knight = enemy("EnemyBossKnight", "Hourse_Enemy", 2200, 2.0, [],
                   horse_model(DARK, gold),
                   rider(ORANGE_DARK, gold, kit_sword(gold), comp("E_RiderTargetRange", range=8), "EnemyRider"),
                   controller="EnemyHorse", variants=False)
    for boss, scale, speed in ((brute, 1.6, (2.2, 2.6)), (knight, 1.35, (2.6, 3.0))):
        boss["scale"] = [scale, scale, scale]
        ai = boss["components"][0]
        ai["minimumRunSpeed"], ai["maximumRunSpeed"] = speed
    return [brute, knight]


def projectile_templates():
    arrow = lambda name, script, color: obj(name, [
        comp(script, arrowSpeed=22),
        comp("SphereCollider", isTrigger=True, radius=0.3),
        comp("DestroyObject", DestroyTimeDelay=2.5),
        look("Box", (0.05, 0.05, 0.8), (0, 0, 0), WOOD, shadow=False),
        look("Cone", (0.12, 0.2, 0.12), (0, 0, 0.45), color, shadow=False),
    ])
    return [
        arrow("PlayerArrow", "BowArrowScript", BLUE),
        arrow("EnemyArrow", "BowAndArrowEnemy", ORANGE),
        enemy_stone(),
        obj("Stone", [comp("StoneThrowScript", jumpDuration=1.1), comp("SphereCollider", isTrigger=True, radius=0.35),
                      comp("DestroyObject", DestroyTimeDelay=3), look("Sphere", (0.35, 0.35, 0.35), (0, 0, 0), STONE)]),
        obj("Bomb", [comp("BombThrowScript", jumpDuration=1.4), comp("SphereCollider", isTrigger=True, radius=0.9),
                     comp("DestroyObject", DestroyTimeDelay=3), look("Sphere", (0.45, 0.45, 0.45), (0, 0, 0), DARK)]),
        obj("Bullet", [comp("BulletScript", speed=24), comp("SphereCollider", isTrigger=True, radius=0.2),
                       comp("DestroyObject", DestroyTimeDelay=1.5),
                       look("Sphere", (0.14, 0.14, 0.14), (0, 0, 0), [1, 0.9, 0.3, 1], shadow=False)]),
    ]


def enemy_stone():
    """What an enemy thrower throws: aimed like an arrow, slower, a stone to look at."""
    return obj("EnemyStone", [comp("BowAndArrowEnemy", arrowSpeed=14), comp("SphereCollider", isTrigger=True, radius=0.35),
                              comp("DestroyObject", DestroyTimeDelay=2.5),
                              look("Sphere", (0.3, 0.3, 0.3), (0, 0, 0), STONE, shadow=False)])


def hurdle_templates():
    t = []
    for level in range(1, 7):
        health = [60, 90, 130, 180, 240, 320][level - 1]
        color = [WOOD, WOOD, STONE, STONE, [0.45, 0.47, 0.52, 1], STEEL][level - 1]
        height = 0.9 + 0.12 * level
        t.append(obj("Hurdle_L%d" % level, [
            comp("hurdlesDetector"),
            comp("HealthSystem", Health=health, isHurdle=True),
            comp("DestroyGo"),
            # Long along the forward axis: a chain turns each hurdle to face the next one, so the
            # planks line up into one wall, and the first hurdle's quarter turn sets it across the field.
            # Placement keeps the finger 1.1 clear of the last hurdle's box, so a hurdle 2.8 long
            # reaches the next one on a drag of up to 0.3 per frame.
            comp("BoxCollider", isTrigger=True, size=[0.9, 1.6, 2.8], center=[0, 0.8, 0]),
            look("Box", (0.5, height, 2.8), (0, height / 2, 0), color),
            look("Box", (0.6, 0.12, 2.9), (0, height, 0), [c * 0.8 for c in color[:3]] + [1]),
        ], tag="Hurdle", layer="Obstacle"))
    return t


def effect_templates():
    return [
        obj("SpawnEffect", [comp("ParticleSystem", duration=0.5, color=[0.6, 0.8, 1, 1], count=14, size=0.18, spread=1.2)]),
        obj("DeathEffect", [comp("ParticleSystem", duration=0.8, color=[0.9, 0.2, 0.15, 1], count=20, size=0.22, spread=1.8)]),
        obj("HitEffect", [comp("ParticleSystem", duration=0.3, color=[1, 0.85, 0.4, 1], count=8, size=0.12, spread=0.8)]),
    ]


# ---- animation controllers -------------------------------------------------------------------------

def controller(states, transitions, default="Idle", layers_extra=()):
    return {"layers": [{"name": "Base", "default": default, "states": states, "transitions": transitions}] +
            list(layers_extra)}


def st(name, length, events=(), loop=True):
    s = {"name": name, "length": length, "loop": loop}
    if events:
        s["events"] = [{"time": t, "op": op} for t, op in events]
    return s


FOOT_TRANSITIONS = [
    {"to": "Win", "when": {"win": True}},
    {"to": "Attack", "when": {"attack": True}},
    {"to": "Run", "when": {"run": True}},
    {"to": "Idle", "when": {"run": False, "attack": False}},
]


def animators():
    a = {}
    a["Troop"] = controller([st("Idle", 1), st("Run", 0.6), st("Attack", 0.7, [(0.35, "HitTheTarget")]), st("Win", 0.8)],
                            FOOT_TRANSITIONS)
    a["TroopArcher"] = controller([st("Idle", 1), st("Attack", 0.8, [(0.45, "ArrowShootSyncAnim")]), st("Win", 0.8)],
                                  [FOOT_TRANSITIONS[0], FOOT_TRANSITIONS[1], {"to": "Idle", "when": {"attack": False}}])
    a["TroopThrower"] = controller([st("Idle", 1), st("Attack", 0.9, [(0.5, "StoneThrowSyncAnim")]), st("Win", 0.8)],
                                   [FOOT_TRANSITIONS[0], FOOT_TRANSITIONS[1], {"to": "Idle", "when": {"attack": False}}])
    a["TroopGunner"] = controller([st("Idle", 1), st("Attack", 0.5), st("Win", 0.8)],
                                  [FOOT_TRANSITIONS[0], FOOT_TRANSITIONS[1], {"to": "Idle", "when": {"attack": False}}])
    a["Horse"] = controller([st("Idle", 1), st("Run", 0.5), st("Win", 0.8)],
                            [{"to": "Win", "when": {"win": True}}, {"to": "Run", "when": {"Horserun": True}},
                             {"to": "Idle", "when": {"Horserun": False}}])
    a["EnemyHorse"] = a["Horse"]

    def rider_ctrl(op, length):
        return controller([st("Idle", 1), st("Ride", 0.5), st("Win", 0.8)],
                          [{"to": "Win", "when": {"win": True}}, {"to": "Ride", "when": {"ride": True}},
                           {"to": "Idle", "when": {"ride": False}}],
                          layers_extra=[{"name": "Attack", "default": "Rest",
                                         "states": [st("Rest", 1), st("Attack", length, [(length / 2, op)])],
                                         "transitions": [{"to": "Attack", "when": {"attack": True}},
                                                         {"to": "Rest", "when": {"attack": False}}]}])
    a["Rider"] = rider_ctrl("HitTheTarget", 0.6)
    a["RiderArcher"] = rider_ctrl("ArrowShootSyncAnim", 0.9)
    a["EnemyRider"] = rider_ctrl("HitTheTarget", 0.7)
    a["EnemyRiderArcher"] = enemy_rider_archer_ctrl(1.0)
    # Idle waits for "attack1" too: a blow at a hurdle plays through instead of flickering with Idle.
    foot = [FOOT_TRANSITIONS[0], {"to": "Attack1", "when": {"attack1": True}}] + FOOT_TRANSITIONS[1:3] + [
        {"to": "Idle", "when": {"run": False, "attack": False, "attack1": False}}]
    for suffix, pace in zip("ABCD", (0.8, 0.85, 0.9, 0.95)):
        a["EnemyFoot" + suffix] = controller(
            [st("Idle", 1), st("Run", 0.6), st("Attack", pace, [(pace / 2, "HitTheTarget")]),
             st("Attack1", pace, [(pace / 2, "HitTheTarget")]), st("Win", 0.7)], foot)
        a["EnemyThrower" + suffix] = enemy_thrower_ctrl(pace, foot)
    return celebrations_hold(a)


def celebrations_hold(controllers):
    """A unit told to "win" stays in its Win state: every other transition of a layer with a Win
    state waits while "win" is set (without that, Idle took over the next frame, and back)."""
    for c in controllers.values():
        for layer in c["layers"]:
            if not any(s["name"] == "Win" for s in layer["states"]):
                continue
            for t in layer["transitions"]:
                if t["to"] != "Win":
                    t["when"] = dict(t["when"], win=False)
    return controllers


def enemy_rider_archer_ctrl(length):
    """The enemy's mounted archer draws in the one frame its fire rate allows, so the release plays
    through on the base layer (a layer weighted only in that frame would drop it unreleased)."""
    return controller([st("Idle", 1), st("Ride", 0.5), st("Win", 0.8),
                       dict(st("Attack", length, [(length / 2, "ArrowShootSyncAnim")], loop=False), exitTo="Ride")],
                      [{"to": "Win", "when": {"win": True}}, {"to": "Attack", "when": {"attack": True}},
                       {"from": "Idle", "to": "Ride", "when": {"ride": True}},
                       {"from": "Ride", "to": "Idle", "when": {"ride": False}}],
                      layers_extra=[{"name": "Attack", "default": "Rest", "states": [st("Rest", 1)], "transitions": []}])


def enemy_thrower_ctrl(pace, transitions):
    """Foot throwers throw at troops (the release launches their stone) and beat at hurdles."""
    return controller([st("Idle", 1), st("Run", 0.6), st("Attack", pace, [(pace / 2, "ArrowShootSyncAnim")]),
                       st("Attack1", pace, [(pace / 2, "HitTheTarget")]), st("Win", 0.7)],
                      [dict(t, when=dict(t["when"])) for t in transitions])


# ---- levels ------------------------------------------------------------------------------------------

def scenery_rock(name, x, z, w, d, h=1.6):
    return obj(name, [comp("NavObstacle", size=[w, 2, d]), comp("BoxCollider", size=[w, h, d], center=[0, h / 2, 0]),
                      look("Box", (w, h, d), (0, h / 2, 0), STONE)], position=[x, 0, z])


def scenery_tree(name, x, z):
    return obj(name, [comp("NavObstacle", size=[1.2, 2, 1.2]),
                      look("Cylinder", (0.35, 1.6, 0.35), (0, 0.8, 0), WOOD),
                      look("Cone", (1.8, 2.6, 1.8), (0, 2.7, 0), [0.18, 0.45, 0.2, 1])], position=[x, 0, z])


ENEMY_Z0 = 38.0


def formation(kind, count, z, width, x0=0.0):
    cols = max(1, min(count, int(width // 2.2) + 1))
    units = []
    for i in range(count):
        row, col = divmod(i, cols)
        x = x0 + (col - (cols - 1) / 2) * 2.2 + (0.6 if row % 2 else 0)
        units.append((kind, round(x, 2), round(z + row * 2.4, 2)))
    return units


# ---- the campaign ------------------------------------------------------------------------------------
#
# Twenty levels, played in order and then again from the first. Each has its own ground: where the
# gate stands, where the alert zone and the finish line cross the field, what scenery the army has
# to walk around and where the army waits. The army grows and changes: foot soldiers at first, one
# armoured horseman in most levels from level 5, a boss in every fifth level and a breather after
# the first two (levels 11 and 16: foot soldiers only). From level 12 the armies are massed
# armoured horsemen with stone throwers and mounted archers behind them: the first troops cannot
# hold those, the bought ones (horse knights, horse archers and bomb throwers) can, so the shop is
# what wins the second half. docs/content.md has the curve this makes for the automatic players.

LEVEL_COUNT = 20


# The ranks of each level, by enemy template: soldiers, armoured horsemen, stone throwers and
# mounted archers; the bosses are added by wave(). One row per level, 1 to 20.
RANKS = [
    # soldiers, horsemen, throwers, archers
    (5, 0, 0, 0),    # 1
    (6, 0, 0, 0),    # 2
    (6, 0, 0, 0),    # 3
    (7, 0, 0, 0),    # 4
    (4, 1, 0, 0),    # 5  the brute
    (6, 1, 0, 0),    # 6
    (7, 1, 0, 0),    # 7
    (8, 0, 0, 0),    # 8
    (7, 1, 0, 0),    # 9
    (4, 1, 0, 0),    # 10 the knight
    (7, 0, 0, 0),    # 11 a breather
    (9, 10, 1, 2),   # 12
    (10, 12, 1, 3),  # 13
    (11, 11, 2, 2),  # 14
    (10, 11, 2, 2),  # 15 the brute
    (7, 0, 0, 0),    # 16 a breather
    (10, 12, 2, 3),  # 17
    (11, 12, 2, 3),  # 18
    (12, 11, 3, 3),  # 19
    (12, 12, 3, 3),  # 20 both bosses
]


def wave(level):
    """What the army of a level (1 to 20) holds, by enemy template: the difficulty curve."""
    ranks = zip(("EnemySoldier", "EnemyHorseman", "EnemyThrower", "EnemyHorseArcher"), RANKS[level - 1])
    army = {kind: count for kind, count in ranks if count}
    if level % 5 == 0:
        # The bosses: a brute on foot at 5 and 15, a knight on horseback at 10, both at 20.
        army["EnemyBossBrute" if level % 10 == 5 else "EnemyBossKnight"] = 1
        if level == 20:
            army["EnemyBossBrute"] = 1
    return army


def marching_order(level, army, z0):
    """Rows from the front: foot soldiers, then riders and throwers; bosses lead or close the march."""
    width = min(16, 8.5 + level * 0.5)
    units, z = [], z0
    order = ["EnemyBossBrute", "EnemySoldier", "EnemyHorseman", "EnemyThrower", "EnemyHorseArcher", "EnemyBossKnight"]
    if level % 2 == 0:  # in even levels the riders come first
        order = ["EnemyBossKnight", "EnemyHorseman", "EnemySoldier", "EnemyHorseArcher", "EnemyThrower", "EnemyBossBrute"]
    for kind in order:
        count = army.get(kind, 0)
        if not count:
            continue
        group = formation(kind, count, z, width if "Boss" not in kind else 0)
        units += group
        rows = (len(group) - 1) // max(1, min(count, int(width // 2.2) + 1)) + 1
        z += rows * 2.4 + (1.6 if "Boss" not in kind else 2.4)
    return units


def scenery_for(level):
    """The obstacles of a level: one of five kinds of ground, mirrored and shifted from one round
    of five levels to the next, so that no two levels are the same. Nothing stands in the gate's
    approach or where the army waits, and every arrangement leaves the army a way round."""
    kind, turn = (level - 1) % 5, (level - 1) // 5
    flip = -1 if turn % 2 else 1
    shift = [0, 1.5, -2, 2.5][turn]
    if kind == 0:    # meadow: a few trees and a boulder
        s = [("tree", -13, 20), ("tree", 12, 26), ("rock", 9, 8, 3, 2)]
    elif kind == 1:  # a pass: two rock ridges with a gap off the middle
        s = [("rock", -7, 17, 12, 1.6), ("rock", 13, 17, 12, 1.6), ("tree", -14, 28), ("tree", 14, 9)]
    elif kind == 2:  # a grove: clumps of trees on both flanks, the middle open (a crowd marching
        # on the gate jammed at a lone rock there)
        s = [("tree", -12, 12), ("tree", -14, 15), ("tree", -10, 18), ("tree", 11, 22), ("tree", 13, 25),
             ("tree", 9, 28)]
    elif kind == 3:  # a broken wall: a line of rocks with two openings
        s = [("rock", -14, 15, 6, 1.6), ("rock", 0, 15, 8, 1.6), ("rock", 14, 15, 6, 1.6), ("tree", -6, 26),
             ("tree", 7, 29)]
    else:            # boulders staggered down both sides of the field (not in the middle: a crowd
        # marching on the gate jams at the corner of a rock on its way)
        s = [("rock", -9, 11, 4, 2), ("rock", 9, 12, 4, 2), ("rock", -11, 25, 3, 3),
             ("rock", 11, 27, 3, 3), ("tree", -15, 31), ("tree", 15, 31)]
    if turn >= 2:  # later rounds have a tree more in the open
        s.append(("tree", -3, 33))
    out = []
    for item in s:
        x = max(-17.0, min(17.0, item[1] * flip + shift))
        out.append((item[0], round(x, 2)) + tuple(item[2:]))
    return out


def campaign():
    """Every level's layout and army, in play order."""
    levels = []
    for level in range(1, LEVEL_COUNT + 1):
        # The gate wanders across the back of the field and nearer or further from the army.
        gate_x = [0, 0, -3, 3, 0, -5, 4, -2, 5, 0, -4, 2, -6, 6, 0, 3, -3, 5, -5, 0][level - 1]
        gate_z = [-10, -10, -9, -11, -10, -8, -12, -9, -11, -10, -8, -12, -10, -9, -11, -8, -12, -10, -9, -10][level - 1]
        z0 = ENEMY_Z0 + [0, 0, 2, -2, 0, 3, -3, 1, 4, 0, -2, 2, 3, -1, 0, 4, 1, -3, 2, 0][level - 1]
        levels.append({
            "name": "Level%d" % level,
            "army": marching_order(level, wave(level), z0),
            "scenery": scenery_for(level),
            "gate": (gate_x, gate_z),
            "alert_z": gate_z + 14 + ((level - 1) % 3) * 2,
            "finish_line_z": gate_z + 4,
        })
    return levels


LEVELS = campaign()


# ---- framing ---------------------------------------------------------------------------------------

GATE_Z = -10.0
GROUND_DRAWN = 440.0  # metres of ground drawn around a level's field: its edges are past the fog
# Troops meet the army no further out than this in front of the gate (the automatic player keeps
# its melee troops within it too, and they run out at enemies in sensor reach).
MELEE_REACH = 18.0
SENSOR_REACH = 8.0
CAMERA_PITCH = 32.0     # degrees down from the horizon
CAMERA_DISTANCE = 25.0  # metres from the point the camera looks at, along the view
THUMB_ZONE = 5.0        # metres in front of the gate that must stay above the action row


def expected_clash_z(army, gate_z=GATE_Z):
    """Where the first clash of a level happens: the army's front marches on the gate and meets
    the troops that run out at it from the edge of their reach."""
    front = min(z for _, _, z in army)
    return min(front - 8.0, gate_z + MELEE_REACH + SENSOR_REACH - 10.0)


def camera_mark(army, gate_z=GATE_Z, gate_x=0.0):
    """The camera of a level as a function of its layout: from straight behind the gate it looks
    at the middle between the expected first clash and the ground in front of the gate, so the
    clash sits in the middle of a portrait screen with its units standing tall, and the ground
    where troops are placed stays above the action row, under the player's thumb. A gate off the
    middle of the field draws the camera half way towards it."""
    aim = (expected_clash_z(army, gate_z) + gate_z + THUMB_ZONE) / 2
    pitch = math.radians(CAMERA_PITCH)
    # Aim at the middle of a unit's height rather than its feet.
    y = 1.2 + CAMERA_DISTANCE * math.sin(pitch)
    z = aim - CAMERA_DISTANCE * math.cos(pitch)
    return [round(gate_x * 0.5, 2), round(y, 2), round(z, 2)], [CAMERA_PITCH, 0, 0]


GATE_STONE = [0.66, 0.60, 0.52, 1]
GATE_TRIM = [0.50, 0.45, 0.38, 1]
GATE_WOOD = [0.45, 0.27, 0.13, 1]


def gate_looks(i):
    """The gate as the player should read it: a low wall with battlements, a tower at each end
    and a wooden door in the middle (the looks only; its trigger is the game's)."""
    wall = [look("Box", (4, 1.8, 1.2), (0, 0.9, 0), GATE_STONE)]
    wall += [look("Box", (0.7, 0.45, 1.25), (-1.5 + k * 1.0, 2.02, 0), GATE_TRIM) for k in range(4)]
    if i == 1:
        wall += [look("Box", (1.8, 1.6, 1.3), (0, 0.8, 0), GATE_WOOD),
                 look("Box", (2.2, 0.25, 1.35), (0, 1.7, 0), GATE_TRIM)]
    else:
        end = -1.8 if i == 0 else 1.8
        wall += [look("Cylinder", (1.3, 3.0, 1.3), (end, 1.5, 0), GATE_STONE),
                 look("Cone", (1.6, 1.2, 1.6), (end, 3.6, 0), [0.62, 0.20, 0.16, 1])]
    return wall


# A level stands on a ground whose top is this high: the height at which placement settles the
# hurdles of a chain, so every hurdle, first or settled, stands on the ground.
GROUND_TOP = 0.5


# The five grounds the levels cycle through (scenery_for's kinds, in order), each with a look of its
# own: the pattern the renderer draws it with, the ground's two shades, the road's colour and the
# sky from its top down to the haze at the horizon (which the far ground fades into as well).
GROUNDS = [
    # meadow: lush grass in patches under a clear blue sky
    {"pattern": "Grass", "base": [0.40, 0.66, 0.28], "accent": [0.24, 0.48, 0.19], "road": [0.62, 0.49, 0.33],
     "skyTop": [0.24, 0.50, 0.90], "skyHorizon": [0.72, 0.86, 0.97]},
    # a pass high in the hills: snow with blue hollows under a cold pale sky
    {"pattern": "Snow", "base": [0.93, 0.95, 0.98], "accent": [0.70, 0.77, 0.90], "road": [0.52, 0.47, 0.44],
     "skyTop": [0.40, 0.53, 0.72], "skyHorizon": [0.84, 0.88, 0.93]},
    # a grove in late summer: dry cracked earth under a warm hazy sky
    {"pattern": "Earth", "base": [0.58, 0.44, 0.27], "accent": [0.45, 0.42, 0.22], "road": [0.74, 0.62, 0.45],
     "skyTop": [0.42, 0.58, 0.80], "skyHorizon": [0.93, 0.84, 0.66]},
    # a broken wall: old flagstones under an overcast sky
    {"pattern": "Stone", "base": [0.58, 0.57, 0.53], "accent": [0.44, 0.46, 0.42], "road": [0.47, 0.39, 0.30],
     "skyTop": [0.44, 0.48, 0.58], "skyHorizon": [0.78, 0.78, 0.80]},
    # boulders in the desert: rippled sand under a hot sky
    {"pattern": "Sand", "base": [0.90, 0.77, 0.52], "accent": [0.78, 0.60, 0.38], "road": [0.66, 0.50, 0.34],
     "skyTop": [0.16, 0.42, 0.82], "skyHorizon": [0.98, 0.88, 0.70]},
]
ROAD_WIDTH = 5.2
GROUND_Z = 20.0  # where the ground object stands in its level: its road is written relative to it
ROAD_FAR_Z = 75.0  # the road runs on past the army into the haze


def ground_of(level):
    return GROUNDS[(level - 1) % 5]


def road_line(spec):
    """The road from behind the gate to past the army, as a few points (x, z) of the level: straight
    where the field is open, bending through the gap where scenery stands across its way (the way
    the army goes round it). Each band of scenery that blocks the straight line gives one point, in
    the free stretch nearest the line."""
    gate_x, gate_z = spec["gate"]
    army = spec["army"]
    army_x = round(sum(u[1] for u in army) / len(army), 2)
    army_z = min(u[2] for u in army)
    half = ROAD_WIDTH / 2 + 0.4

    def blocked(z):
        spans = []
        for s in spec["scenery"]:
            if s[0] == "tree":
                w, d = 1.8, 1.8
            else:
                w, d = s[3], s[4]
            if abs(z - s[2]) < d / 2 + 0.5:
                spans.append((s[1] - w / 2 - half, s[1] + w / 2 + half))
        return spans

    def free_x(z, want):
        spans = blocked(z)
        if not any(a < want < b for a, b in spans):
            return want
        # The nearest x outside every span: the ends of the spans are the candidates.
        options = [e for a, b in spans for e in (a, b) if not any(a2 < e < b2 for a2, b2 in spans)]
        return min(options, key=lambda e: abs(e - want))

    points = [(gate_x, gate_z - 3)]
    z = gate_z + 1.0
    band = []
    while z < army_z:
        t = (z - gate_z) / (army_z - gate_z)
        want = gate_x + (army_x - gate_x) * t
        x = free_x(z, want)
        if abs(x - want) > 0.01:
            band.append((x, z))
        elif band:
            points.append(band[len(band) // 2])
            band = []
        z += 0.5
    if band:
        points.append(band[len(band) // 2])
    points += [(army_x, army_z), (army_x, ROAD_FAR_Z)]
    # One round of corner cutting, so the road sweeps through its bends, where the points allow.
    if 2 * (len(points) - 1) <= 8:
        cut = [points[0]]
        for i, (a, b) in enumerate(zip(points, points[1:])):
            k = min(0.25, 5.0 / max(1e-6, math.hypot(b[0] - a[0], b[1] - a[1])))  # at most 5 m from a corner
            q = (a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k)
            r = (b[0] + (a[0] - b[0]) * k, b[1] + (a[1] - b[1]) * k)
            cut += ([q] if i > 0 else []) + ([r] if i < len(points) - 2 else [])
        points = cut + [points[-1]]
    assert len(points) <= 8, "%s: the road has %d points, the renderer draws 8" % (spec["name"], len(points))
    return [[round(x, 2), round(z - GROUND_Z, 2)] for x, z in points]


def ground_style(spec, level):
    """How the renderer draws a level's ground, road and sky (it reads this and nothing else of
    the level's look); the battle never sees it. The road's points are in the ground's own space."""
    g = ground_of(level)
    return comp("GroundStyle", pattern=g["pattern"], accent=g["accent"] + [1], roadColor=g["road"] + [1],
                skyTop=g["skyTop"] + [1], skyHorizon=g["skyHorizon"] + [1], roadWidth=ROAD_WIDTH,
                road=road_line(spec))


def level_root(index, spec):
    name, army, scenery = spec["name"], spec["army"], spec["scenery"]
    gate_x, gate_z = spec["gate"]
    # Each kind of ground has its own shade, a little lighter or darker from one round to the next.
    shade = [1.0, 0.96, 1.03, 0.93][index // 5 % 4]
    ground_color = [round(min(1.0, c * shade), 3) for c in ground_of(index + 1)["base"]] + [1]
    sc = []
    for i, s in enumerate(scenery):
        if s[0] == "tree":
            sc.append(scenery_tree("Tree%d" % i, s[1], s[2]))
        else:
            sc.append(scenery_rock("Rock%d" % i, s[1], s[2], s[3], s[4]))
    units = []
    for i, (kind, x, z) in enumerate(army):
        units.append({"name": "%s%d" % (kind, i), "template": kind, "position": [x, 0, z], "rotation": [0, 180, 0]})
    gate_pieces = [obj("Piece%d" % (i + 1), [comp("FracturableBody", pieces=10, pieceSize=0.55, force=5,
                                                   color=[0.62, 0.55, 0.45, 1])] + gate_looks(i),
                       position=[(i - 1) * 4, 0, 0]) for i in range(3)]
    cam_pos, cam_rot = camera_mark(army, gate_z, gate_x)
    return obj(name, [], [
        obj("Ground", [comp("BoxCollider", size=[40, 1, 100], center=[0, -0.5, 0]),
                       comp("NavSurface", size=[40, 100], cellSize=0.5, agentRadius=0.5),
                       # The ground is drawn far wider than the field units walk on, so the view
                       # never ends in its edge; it fades into the sky at the horizon.
                       look("Box", (GROUND_DRAWN, 0.2, GROUND_DRAWN), (0, -0.1, 0), ground_color, shadow=False),
                       ground_style(spec, index + 1)],
            layer="GD", position=[0, 0, 20]),
        obj("Finish", [comp("HealthSystem", Health=100000)], tag="Finish", position=[gate_x, 0, gate_z - 1]),
        obj("Gate", [comp("BoxCollider", isTrigger=True, size=[14, 3, 3.4], center=[0, 1.5, 0]),
                     comp("BreakableDamage", g1=name + "/Gate/Piece1", g2=name + "/Gate/Piece2", g3=name + "/Gate/Piece3"),
                     comp("FracturableBody", pieces=0)],
            gate_pieces, position=[gate_x, 0, gate_z]),
        obj("AlertZone", [comp("BoxCollider", isTrigger=True, size=[40, 3, 1], center=[0, 1.5, 0]),
                          comp("AttackAlert", AttackAlertIcon="Canvas/AlertIcon")], position=[0, 0, spec["alert_z"]]),
        obj("FinishLine", [comp("BoxCollider", isTrigger=True, size=[40, 3, 1], center=[0, 1.5, 0]),
                           comp("FinishLine")], position=[0, 0, spec["finish_line_z"]]),
        obj("Scenery", [], sc),
        obj("EnemySpawner", [comp("EnemySpawnManager", enemySpawnContainer=name + "/Enemies")]),
        obj("Enemies", [], units, active=False),
        obj("PlayerSpawn", position=[gate_x, 0, gate_z - 4]),
        obj("CameraMark", position=cam_pos, rotation=cam_rot),
    ], active=False, position=[0, GROUND_TOP, 0])


# ---- the UI ----------------------------------------------------------------------------------------

HOME_TITLE_Y = 680  # the home screen's title; its subtitle stands 150 below it

def rect(amin, amax, pivot, pos, size):
    return comp("RectTransform", anchorMin=list(amin), anchorMax=list(amax), pivot=list(pivot),
                anchoredPosition=list(pos), sizeDelta=list(size))


def centered(pos, size):
    return rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), pos, size)


def fill():
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0))


def label(name, text, pos, size, font=40, color=WHITE, anchors=None):
    r = centered(pos, size) if anchors is None else anchors
    return obj(name, [r, comp("Text", text=text, fontSize=font, color=color, raycastTarget=False)])


def button(name, pos, size, target, op, color, sprite="button", children=(), extra=(), anchors=None):
    r = centered(pos, size) if anchors is None else anchors
    return obj(name, [r, comp("Image", sprite=sprite, color=color),
                      comp("Button", onClickTarget=target, onClickOp=op)] + list(extra), list(children))


# The action row: a control per kind and the shop's, side by side, each with its picture, its
# energy and what one placement costs, so nothing overlaps at any phone's aspect ratio.
ACTION_COUNT = len(KINDS) + 1
ACTION_STEP = 1080 // ACTION_COUNT
ACTION_WIDTH = ACTION_STEP - 16
ACTION_HEIGHT = 230
ACTION_X = [(2 * i - (ACTION_COUNT - 1)) * ACTION_STEP // 2 for i in range(ACTION_COUNT)]
SLOT = [0.14, 0.18, 0.28, 0.94]
SELECTED = [0.06, 0.30, 0.75, 1]  # white text stays readable on it (contrast above 4.5)
COST = [1, 0.85, 0.3, 1]


def action_button(name, x, op, bar, sprite, unique, capacity, total, speed, start):
    path = "Canvas/ActionButtonsPanel/" + name
    w, h = ACTION_WIDTH, ACTION_HEIGHT
    children = [
        obj("Normal", [fill(), comp("Image", sprite="slot", color=SLOT, raycastTarget=False)]),
        obj("Selected", [fill(), comp("Image", sprite="slot-selected", color=SELECTED, raycastTarget=False,
                                       enabled=False)]),
        obj("Picture", [centered((0, 14), (96, 96)), comp("Image", sprite=sprite + "1", nativeSize=[96, 96],
                                                           raycastTarget=False)]),
        label("Cost", str(capacity), (62, 88), (64, 40), 30, COST),
    ]
    extra = []
    if bar:
        children += [
            label("Level", "Level 1", (-28, 88), (130, 40), 28),
            label("Energy", "0", (0, -52), (w - 20, 36), 30),
            obj("Bar", [centered((0, -88), (w - 30, 20)), comp("Slider", maxValue=total, value=start)], [
                obj("Fill", [fill(), comp("Image", sprite="bar", color=[0.27, 0.78, 1, 1], raycastTarget=False)]),
            ]),
        ]
        extra.append(comp("RestoreButtonHealth", Text=path + "/Energy", value=start, Capacity=capacity,
                          totalValue=total, speed=speed, UniqueId=unique, PlayerLevelText=path + "/Level",
                          slider=path + "/Bar", fillingSprite=path + "/Bar/Fill"))
    return button(name, (x, 0), (w, h), "GameManager", op, [1, 1, 1, 0.0], "button", children, extra)


def sharing_button(kind, x):
    """A kind that spends another button's bar (the gunner, from the bow's) says so where the others
    show their energy."""
    w, h = ACTION_WIDTH, ACTION_HEIGHT
    cost = kind_named(kind["shares"])["bar"]["capacity"]
    return button(kind["control"], (x, 0), (w, h), "GameManager", kind["select"], SLOT, "slot", [
        label("Label", kind["label"], (-28, 88), (130, 40), 28),
        label("Cost", str(cost), (62, 88), (64, 40), 30, COST),
        obj("Picture", [centered((0, 14), (96, 96)), comp("Image", sprite=kind["picture"], raycastTarget=False)]),
        label("Shares", kind["shares_text"], (0, -70), (w - 20, 36), 24, [0.8, 0.9, 1, 1]),
    ])


def kind_button(kind, x):
    if "shares" in kind:
        return sharing_button(kind, x)
    b = kind["bar"]
    return action_button(kind["control"], x, kind["select"], True, kind["picture"], b["unique"], b["capacity"],
                         b["total"], b["speed"], b["start"])


def shop_button(x):
    w, h = ACTION_WIDTH, ACTION_HEIGHT
    return button("UpgradeButton", (x, 0), (w, h), "GameManager", "ActivaeUpgradeUI", [0.08, 0.40, 0.18, 1], "button", [
        obj("Picture", [centered((0, 24), (96, 96)), comp("Image", sprite="coin", color=[1, 0.85, 0.3, 1],
                                                           raycastTarget=False)]),
        label("Label", "SHOP", (0, -60), (w - 20, 50), 36),
        shop_badge((w // 2 - 36, h // 2 - 36)),
    ])


def upgrade_entry(name, y, target_button, title, prices, sprite, next_levels):
    """An entry of the shop in two columns: what it upgrades (title, what the next level gives,
    the level pips and the level) on the left, the price on the right."""
    path = "Canvas/UpgradePanel/" + name
    marks = [obj("L%d" % i, [centered((-390 + i * 44, -52), (30, 30)),
                             comp("Image", sprite="pip", color=[1, 0.85, 0.25, 1], raycastTarget=False)],
                 active=False) for i in range(1, 7)]
    fields = dict(referanceButton="Canvas/ActionButtonsPanel/" + target_button, LevelToUpgrade=1,
                  ParticleHandler="Canvas/UpgradePanel/Sparkle", priceText=path + "/Price", LevelText=path + "/LevelLabel")
    for i in range(1, 7):
        fields["level%d" % i] = path + "/L%d" % i
        fields["level%dPrice" % i] = prices[i - 1]
        fields["levelBtn%d" % i] = "%s%d" % (sprite, i)
    hint = comp("LevelHint", label=path + "/Next", button="Canvas/ActionButtonsPanel/" + target_button,
                hints="|".join(next_levels))
    return button(name, (0, y), (820, 200), path, "UpdateLevelStatus", [0.2, 0.25, 0.38, 0.95], "panel", [
        label("Title", title, (-150, 56), (480, 56), 42),
        label("Next", "", (-150, 8), (480, 40), 28, [0.8, 0.9, 1, 1]),
        label("LevelLabel", "Level 1", (10, -52), (170, 44), 30, [0.8, 0.9, 1, 1]),
        label("Price", "$0", (280, 0), (220, 80), 46, [1, 0.85, 0.25, 1]),
    ] + marks, [comp("UpgradeReferanceScript", **fields), hint])


# Tap to play shows the action buttons by scaling their panel to (1.425, 2.87, 1); the panel's
# contents are authored in those squeezed units so that they come out right once scaled.
PANEL_SCALE = (1.425, 2.87)


def squeeze(o):
    for c in o.get("components", []):
        if c["type"] == "RectTransform":
            c["anchoredPosition"] = [round(c["anchoredPosition"][0] / PANEL_SCALE[0], 3),
                                     round(c["anchoredPosition"][1] / PANEL_SCALE[1], 3)]
            c["sizeDelta"] = [round(c["sizeDelta"][0] / PANEL_SCALE[0], 3), round(c["sizeDelta"][1] / PANEL_SCALE[1], 3)]
        if c["type"] == "Text":
            c["fontSize"] = round(c["fontSize"] / PANEL_SCALE[1], 3)
        if c["type"] == "Image" and "nativeSize" in c:
            c["nativeSize"] = [round(c["nativeSize"][0] / PANEL_SCALE[0], 3), round(c["nativeSize"][1] / PANEL_SCALE[1], 3)]
    for ch in o.get("children", []):
        squeeze(ch)
    return o


def kind_upgrade_entry(kind, i):
    """The shop's entries stand one under the other, in the order of the kinds."""
    shop = kind["shop"]
    return upgrade_entry(shop["entry"], 230 - 220 * i, kind["control"], shop["title"], shop["prices"], kind["picture"],
                         shop["next"])


def canvas():
    top = lambda pos, size: rect((0.5, 1), (0.5, 1), (0.5, 1), pos, size)
    bottom = lambda pos, size: rect((0, 0), (1, 0), (0.5, 0), pos, size)
    action_row = [kind_button(k, ACTION_X[i]) for i, k in enumerate(KINDS)] + [shop_button(ACTION_X[len(KINDS)])]
    return teaching(obj("Canvas", [comp("Canvas", referenceResolution=[1080, 1920], expand=True)], [
        obj("HomePanel", [fill(), comp("Image", sprite="", color=[0.04, 0.06, 0.1, 0.55])], [
            # Title and subtitle stand high, so a level's card fits between them and the next level.
            label("Title", "BATTLE", (0, HOME_TITLE_Y), (900, 200), 150, [1, 0.85, 0.25, 1]),
            label("Subtitle", "Choose a troop below, then hold a finger on the field", (0, HOME_TITLE_Y - 150), (1000, 80),
                  44),
            obj("NextLevel", [centered((0, 130), (700, 90)),
                              comp("Text", text="", fontSize=60, color=[1, 0.85, 0.25, 1], raycastTarget=False),
                              comp("LevelHint", label="Canvas/HomePanel/NextLevel")]),
            button("TapToPlayButton", (0, -300), (620, 190), "UIManager", "TapToPlay", [0.72, 0.28, 0.02, 1], "button",
                   [label("Label", "TAP TO PLAY", (0, 0), (600, 120), 70)]),
        ] + home_controls() + home_shop() + home_stars()),
        obj("GameplayPanel", [fill()], [
            # Between the pause and speed buttons (top left) and the cash (top right).
            label("LevelLabel", "Level 1", (0, 0), (360, 90), 64,
                  anchors=rect((0.5, 1), (0.5, 1), (0.5, 1), (-20, -40), (360, 90))),
        ] + battle_controls(), active=False),
        obj("CashPanel", [top((360, -40), (300, 90)), comp("Image", sprite="pill", color=[0.05, 0.07, 0.12, 0.8])], [
            label("PlayerCash", "$0", (0, 0), (280, 80), 48, [1, 0.85, 0.25, 1]),
        ], active=False),
        obj("ActionButtonsPanel", [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 40),
                                        (1080 / PANEL_SCALE[0], 300 / PANEL_SCALE[1]))],
            [squeeze(b) for b in action_row], scale=[0, 0, 0]),
        obj("CompletePanel", [fill(), comp("Image", sprite="", color=[0.03, 0.12, 0.05, 0.82]), comp("SceneLoad")], [
            label("Title", "VICTORY", (0, 300), (900, 200), 130, [0.55, 1, 0.55, 1]),
            button("NextLevelButton", (0, -250), (600, 180), "Canvas/CompletePanel", "ReloadScene", [0.08, 0.45, 0.18, 1],
                   "button", [label("Label", "NEXT LEVEL", (0, 0), (580, 120), 64)]),
        ] + end_shop("CompletePanel") + complete_stars(), active=False),
        obj("FailPanel", [fill(), comp("Image", sprite="", color=[0.15, 0.03, 0.03, 0.82]), comp("SceneLoad")], [
            label("Title", "DEFEAT", (0, 300), (900, 200), 130, [1, 0.45, 0.4, 1]),
            button("RetryButton", (0, -250), (600, 180), "Canvas/FailPanel", "ReloadScene", [0.70, 0.18, 0.12, 1], "button",
                   [label("Label", "RETRY", (0, 0), (580, 120), 64)]),
        ] + end_shop("FailPanel"), active=False),
        # After the end screens, so that the shop opened from one of them is drawn and touched above it.
        upgrade_panel(),
        obj("AlertIcon", [top((0, -200), (160, 160)), comp("Image", sprite="alert", color=[1, 0.25, 0.2, 1],
                                                          raycastTarget=False)],
            [label("Mark", "!", (0, 0), (160, 160), 120)], active=False),
    ] + overlay_controls() + controls_objects() + shop_objects() + stars_objects()))


# ---- the player's controls beside the battle: pause, speed, settings, the first-run hint --------------
# They sit on the canvas, after everything else there: the battle's own objects keep their order.

CONTROL_BG = [0.14, 0.18, 0.28, 0.92]
SETTING_ROWS = [  # object, label, operation
    ("SoundToggle", "SoundLabel", "ToggleSound"),
    ("VolumeRow", "VolumeLabel", None),
    ("MusicToggle", "MusicLabel", "ToggleMusic"),
    ("VibrationToggle", "VibrationLabel", "ToggleVibration"),
    ("ColourBlindToggle", "ColourBlindLabel", "ToggleColourBlind"),
    ("ShowFpsToggle", "ShowFpsLabel", "ToggleShowFps"),
    ("SpeedToggle", "SpeedLabel", "ToggleSpeed"),
    ("HintsToggle", "HintsLabel", "ToggleHints"),
]


def corner(pos, size, right=False):
    x = 1 if right else 0
    return rect((x, 1), (x, 1), (x, 1), pos, size)


def home_controls():
    return [button("HomeSettingsButton", (0, -520), (420, 130), "Canvas/Controls", "OpenSettings", CONTROL_BG, "button",
                   [label("Label", "SETTINGS", (0, 0), (400, 90), 52)])]


def battle_controls():
    return [
        button("PauseButton", None, None, "Canvas/Controls", "Pause", CONTROL_BG, "button",
               [label("Label", "II", (0, 0), (120, 100), 60)], anchors=corner((30, -30), (120, 120))),
        button("SpeedButton", None, None, "Canvas/Controls", "ToggleSpeed", CONTROL_BG, "button",
               [label("Label", "1x", (0, 0), (120, 100), 52)], anchors=corner((170, -30), (120, 120))),
    ]


def setting_row(name, text_name, op, y):
    if op is None:  # the volume: a value between its two buttons
        return obj(name, [centered((0, y), (760, 110))], [
            label(text_name, "VOLUME: 80", (0, 0), (440, 90), 42),
            button("VolumeDownButton", (-320, 0), (120, 110), "Canvas/Controls", "VolumeDown", CONTROL_BG, "button",
                   [label("Label", "-", (0, 0), (110, 100), 64)]),
            button("VolumeUpButton", (320, 0), (120, 110), "Canvas/Controls", "VolumeUp", CONTROL_BG, "button",
                   [label("Label", "+", (0, 0), (110, 100), 64)]),
        ])
    return button(name, (0, y), (760, 110), "Canvas/Controls", op, CONTROL_BG, "button",
                  [label(text_name, "", (0, 0), (740, 90), 42)])


def overlay_controls():
    rows = [setting_row(n, t, op, 470 - i * 130) for i, (n, t, op) in enumerate(SETTING_ROWS)]
    return [
        obj("OnboardingHand", [rect((0.5, 0), (0.5, 0), (0.5, 0.5), (-390, 380), (150, 150)),
                               comp("Image", sprite="hand", color=[1, 1, 1, 0.95], raycastTarget=False)], active=False),
        obj("FpsLabel", [corner((-30, -150), (260, 60), right=True),
                         comp("Text", text="", fontSize=40, color=[0.7, 1, 0.7, 1], raycastTarget=False)], active=False),
        obj("PausePanel", [fill(), comp("Image", sprite="", color=[0.03, 0.04, 0.08, 0.7]), comp("SceneLoad")], [
            label("Title", "PAUSED", (0, 380), (900, 180), 120, [1, 0.85, 0.25, 1]),
            button("ResumeButton", (0, 120), (600, 170), "Canvas/Controls", "Resume", [0.08, 0.45, 0.18, 1], "button",
                   [label("Label", "RESUME", (0, 0), (580, 110), 64)]),
            button("RestartButton", (0, -90), (600, 170), "Canvas/PausePanel", "ReloadScene", [0.8, 0.3, 0.2, 1], "button",
                   [label("Label", "RESTART", (0, 0), (580, 110), 64)]),
            button("SettingsButton", (0, -300), (600, 170), "Canvas/Controls", "OpenSettings", CONTROL_BG, "button",
                   [label("Label", "SETTINGS", (0, 0), (580, 110), 64)]),
        ], active=False),
        obj("SettingsPanel", [fill(), comp("Image", sprite="", color=[0.03, 0.04, 0.08, 0.75])], [
            obj("Frame", [centered((0, 0), (900, 1500)), comp("Image", sprite="panel", color=[0.05, 0.07, 0.12, 0.95])]),
            label("Title", "SETTINGS", (0, 620), (800, 120), 84, [1, 0.85, 0.25, 1]),
        ] + rows + [
            button("CloseSettingsButton", (0, -620), (420, 120), "Canvas/Controls", "CloseSettings", [0.55, 0.2, 0.2, 1],
                   "button", [label("Label", "CLOSE", (0, 0), (400, 90), 52)]),
        ], active=False),
    ]


def controls_objects():
    s = "Canvas/SettingsPanel/"
    return [
        obj("Controls", [comp("GameControls", pauseButton="Canvas/GameplayPanel/PauseButton",
                              pausePanel="Canvas/PausePanel", settingsPanel="Canvas/SettingsPanel",
                              fpsLabel="Canvas/FpsLabel", speedLabel="Canvas/GameplayPanel/SpeedButton/Label",
                              soundText=s + "SoundToggle/SoundLabel", volumeText=s + "VolumeRow/VolumeLabel",
                              musicText=s + "MusicToggle/MusicLabel", vibrationText=s + "VibrationToggle/VibrationLabel",
                              colourBlindText=s + "ColourBlindToggle/ColourBlindLabel",
                              showFpsText=s + "ShowFpsToggle/ShowFpsLabel", speedText=s + "SpeedToggle/SpeedLabel",
                              hintsText=s + "HintsToggle/HintsLabel"),
                         comp("Onboarding", hand="Canvas/OnboardingHand", gameplayPanel="Canvas/GameplayPanel",
                              buttonsMark="Canvas/ActionButtonsPanel/MeeleButton", buttonsPoint=[-390, 400],
                              fieldPoint=[0, 900])]),
    ]


# ---- the shop: its panel, SHOP on the home and end screens, the badges and the goal -----------------
# The panel is big and centred on the home and end screens and a compact sheet just above the action
# row in battle (ShopSheet switches them), so the first clash stays in view while the player buys.

SHOP_GREEN = [0.08, 0.40, 0.18, 1]
GOLD = [1, 0.85, 0.25, 1]
SHOP_PANEL = "Canvas/UpgradePanel"
# The battle's sheet, anchored to the bottom edge: it stands on the action row (which ends 340 up)
# and ends below 35 % of a 9:16 screen (672 of 1920), where the middle band of the clash begins.
SHEET_BOTTOM, SHEET_SIZE = 350, (1060, 312)
SHEET_ROW = (900, 96)       # one entry per row, the close button in a column on the right
SHEET_ROW_Y = [104, 0, -104]
SHEET_ROW_X = -70
SHEET_ENTRY = {  # an entry's parts in the sheet: position, size and text size in the row
    "Title": ((-300, 22), (280, 44), 34),
    "Next": ((-210, -22), (460, 40), 26),
    "LevelLabel": ((100, 22), (140, 40), 28),
    "Price": ((330, 0), (200, 80), 40),
}


def shop_badge(pos, size=52):
    """The mark on a SHOP control while the cash reaches something to buy (ShopGoal shows it)."""
    return obj("Badge", [centered(pos, (size, size)), comp("Image", sprite="circle", color=[0.9, 0.12, 0.1, 1],
                                                           raycastTarget=False),
                         comp("Text", text="!", fontSize=round(size * 0.7), color=WHITE, raycastTarget=False)],
               active=False)


def shop_control(name, pos, size=(420, 130)):
    """A SHOP button of a screen: it opens the upgrade panel through the battle manager's toggle."""
    w, h = size
    return button(name, pos, size, "GameManager", "ActivaeUpgradeUI", SHOP_GREEN, "button", [
        obj("Picture", [centered((-w // 2 + 70, 0), (76, 76)), comp("Image", sprite="coin", color=[1, 0.85, 0.3, 1],
                                                                     raycastTarget=False)]),
        label("Label", "SHOP", (30, 0), (w - 170, 90), 56),
        shop_badge((w // 2 - 34, h // 2 - 34)),
    ])


def home_shop():
    """Under the settings, clear of the middle of the home screen."""
    return [shop_control("HomeShopButton", (0, -710))]


def end_shop(panel):
    """Under the end screen's button: the cheapest purchase left, as a bar towards its price with a
    caption, and the SHOP that buys it."""
    path = "Canvas/%s/Goal" % panel
    return [
        obj("Goal", [centered((0, -435), (760, 110))], [
            label("Caption", "", (0, 24), (760, 54), 36, GOLD),
            obj("Bar", [centered((0, -30), (660, 26)), comp("Slider", minValue=0, maxValue=1, value=0)], [
                obj("Fill", [fill(), comp("Image", sprite="bar", color=[1, 0.78, 0.2, 1], raycastTarget=False)]),
            ]),
        ], active=False),
        shop_control(panel.replace("Panel", "") + "ShopButton", (0, -610)),
    ]


def upgrade_panel():
    panel_bg = [0.05, 0.07, 0.12, 0.9]
    return obj("UpgradePanel", [centered((0, 250), (900, 1080)), comp("Image", sprite="panel", color=panel_bg)], [
        # On the home and end screens the panel dims the screen under it and takes every touch: that
        # screen waits until the shop closes. The battle's sheet has none.
        obj("Blocker", [centered((0, 0), (8000, 8000)), comp("Image", sprite="", color=[0.01, 0.02, 0.05, 0.6])]),
        label("Heading", "UPGRADES", (0, 455), (800, 100), 70, GOLD),
        label("Wallet", "", (0, 368), (600, 56), 40, [0.8, 0.9, 1, 1]),
    ] + [kind_upgrade_entry(k, i) for i, k in enumerate(barred_kinds())] + [
        button("CloseUpgradeButton", (0, -420), (400, 120), "GameManager", "DeactivaeUpgradeUI",
               [0.55, 0.2, 0.2, 1], "button", [label("Label", "CLOSE", (0, 0), (380, 80), 48)]),
        obj("Sparkle", [comp("UIparticleHandler", UIParticle="Canvas/UpgradePanel/Sparkle"),
                        comp("ParticleSystem", playOnAwake=False, destroyOnEnd=False, duration=0.6,
                             color=[1, 0.85, 0.3, 1])]),
    ], active=False)


def sheet_place(path, pos, size, font=0, anchors=((0.5, 0.5), (0.5, 0.5), (0.5, 0.5))):
    return dict(object=path, anchorMin=list(anchors[0]), anchorMax=list(anchors[1]), pivot=list(anchors[2]),
                anchoredPosition=list(pos), sizeDelta=list(size), fontSize=font)


def sheet_places():
    """Where the panel's objects go in the battle's sheet."""
    bottom = ((0.5, 0), (0.5, 0), (0.5, 0))
    places = [sheet_place(SHOP_PANEL, (0, SHEET_BOTTOM), SHEET_SIZE, anchors=bottom)]
    places += [dict(object=SHOP_PANEL + "/" + name, hidden=True) for name in ("Blocker", "Heading", "Wallet")]
    for i, k in enumerate(barred_kinds()):
        entry = SHOP_PANEL + "/" + k["shop"]["entry"]
        places.append(sheet_place(entry, (SHEET_ROW_X, SHEET_ROW_Y[i]), SHEET_ROW))
        for part, (pos, size, font) in SHEET_ENTRY.items():
            places.append(sheet_place(entry + "/" + part, pos, size, font))
        places += [sheet_place(entry + "/L%d" % n, (20 + 30 * n, -22), (24, 24)) for n in range(1, 7)]
    close_w = SHEET_SIZE[0] // 2 - (SHEET_ROW_X + SHEET_ROW[0] // 2) - 20
    close_x = SHEET_SIZE[0] // 2 - 10 - close_w // 2
    places += [sheet_place(SHOP_PANEL + "/CloseUpgradeButton", (close_x, 0), (close_w, SHEET_SIZE[1] - 16)),
               sheet_place(SHOP_PANEL + "/CloseUpgradeButton/Label", (0, 0), (close_w - 8, 80), 30)]
    return places


def shop_objects():
    ends = ("CompletePanel", "FailPanel")
    return [obj("Shop", [
        comp("ShopSheet", places=sheet_places()),
        comp("ShopGoal", entries=[SHOP_PANEL + "/" + k["shop"]["entry"] for k in barred_kinds()],
             badges=["Canvas/ActionButtonsPanel/UpgradeButton/Badge", "Canvas/HomePanel/HomeShopButton/Badge"] +
                    ["Canvas/%s/%sShopButton/Badge" % (p, p.replace("Panel", "")) for p in ends],
             goals=[dict(root="Canvas/%s/Goal" % p, bar="Canvas/%s/Goal/Bar" % p, caption="Canvas/%s/Goal/Caption" % p)
                    for p in ends],
             wallet=SHOP_PANEL + "/Wallet"),
    ])]

# ---- the stars of each level: earned on a win, kept at their best, shown on the end and home screens ----

STAR_GOLD = [1, 0.82, 0.2, 1]
STAR_DIM = [1, 0.9, 0.65, 0.4]  # the outline of a star not earned (yet)
# The complete screen's three stars between its title's box (down to y 200) and its button, the
# middle one larger and higher; the home screen's three small stars of the next level under its "Next: Level N".
COMPLETE_STARS = [((-120, -6), 84), ((0, 2), 100), ((120, -6), 84)]
HOME_STARS = [((-72, 0), 58), ((0, 0), 58), ((72, 0), 58)]


def star_slot(name, pos, side, pops):
    """A star's place: its dim outline, and the gold star over it, hidden until earned (one that
    pops in starts at no size)."""
    return obj(name, [centered(pos, (side, side)), comp("Image", sprite="star-outline", color=STAR_DIM,
                                                         raycastTarget=False)], [
        obj("Gold", [fill(), comp("Image", sprite="star", color=STAR_GOLD, raycastTarget=False)], active=False,
            **({"scale": [0, 0, 1]} if pops else {})),
    ])


def complete_stars():
    return [obj("Stars", [centered((0, 146), (380, 104))],
                [star_slot("Star%d" % (i + 1), p, side, True) for i, (p, side) in enumerate(COMPLETE_STARS)])]


def home_stars():
    return [
        # The total of the best stars of every level, in the top left corner (where the battle
        # has its pause button), in a pill like the battle's cash.
        obj("StarTotal", [corner((30, -30), (300, 100)), comp("Image", sprite="pill", color=[0.05, 0.07, 0.12, 0.8],
                                                               raycastTarget=False)], [
            obj("Icon", [centered((-92, 0), (68, 68)), comp("Image", sprite="star", color=STAR_GOLD, raycastTarget=False)]),
            label("Count", "0 / %d" % (3 * len(LEVELS)), (34, 0), (200, 80), 50, STAR_GOLD),
        ]),
        obj("NextStars", [centered((0, 44), (220, 64))],
            [star_slot("Star%d" % (i + 1), p, side, False) for i, (p, side) in enumerate(HOME_STARS)]),
    ]


def stars_objects():
    return [obj("LevelStars", [comp("LevelStars", completePanel="Canvas/CompletePanel",
                                    completeStars=["Canvas/CompletePanel/Stars/Star%d/Gold" % i for i in (1, 2, 3)],
                                    homeStars=["Canvas/HomePanel/NextStars/Star%d/Gold" % i for i in (1, 2, 3)],
                                    homeTotal="Canvas/HomePanel/StarTotal/Count")])]


# ---- teaching: a card for each new enemy kind, the tip on a loss, the walls pulse --------------------
# Worked out from the armies (wave()), so a change to the campaign moves the cards with it. The
# objects sit in panels of their own or after everything else on the canvas; the components that
# run them (src/feel/) only read the battle.

# What the card says of each enemy kind the first time a level brings it: its name, and what beats
# it in two short lines (the cause, then the remedy). The soldiers of the first level need none.
ENEMY_CARDS = {
    "EnemyThrower": ("Stone throwers", "Stone throwers outrange swords:", "put walls in front of them."),
    "EnemyHorseman": ("Horsemen", "Horsemen ride past swords:", "walls stop riders in their path."),
    "EnemyHorseArcher": ("Mounted archers", "Mounted archers shoot from afar:", "your archers outrange them."),
    "EnemyBossBrute": ("Boss: the Brute", "A boss takes many hits:", "upgrade in the SHOP, mass troops."),
    "EnemyBossKnight": ("Boss: the Black Knight", "A boss on horseback charges in:", "walls hold him for your troops."),
}
# The army kinds that walls answer: the throwers (walls take their stones) and every rider.
WALLS_ANSWER = ("EnemyThrower", "EnemyHorseman", "EnemyHorseArcher", "EnemyBossKnight")
BOSSES = ("EnemyBossBrute", "EnemyBossKnight")


def new_enemy_kinds():
    """(level name, template) for every enemy kind at the first level whose army has it, in play
    order and, within a level, in the order of ENEMY_CARDS."""
    seen, out = set(), []
    for level in range(1, LEVEL_COUNT + 1):
        army = wave(level)
        for kind in ENEMY_CARDS:
            if army.get(kind) and kind not in seen:
                seen.add(kind)
                out.append(("Level%d" % level, kind))
    missing = [k for k in ENEMY_CARDS if k not in seen]
    if missing:
        raise SystemExit("make_battle.py: ENEMY_CARDS names kinds no army has: %s" % ", ".join(missing))
    return out


def walls_levels():
    """The levels whose army has throwers or riders: there the walls control pulses until pressed."""
    return ["Level%d" % level for level in range(1, LEVEL_COUNT + 1)
            if any(wave(level).get(kind) for kind in WALLS_ANSWER)]


CARD_Y = 330           # between the home screen's subtitle and its "Next: Level N" label
CARD_SIZE = (960, 280)
CARD_GOLD = [1, 0.85, 0.25, 1]


def level_card():
    """The card on the home screen: the unit drawn from its own model on the left, its name and
    what beats it on the right. Hidden until the cards say there is something to show."""
    w, h = CARD_SIZE
    pic = h - 24
    text_x = (pic + 24) // 2
    text_w = w - pic - 60
    return obj("LevelCard", [centered((0, CARD_Y), CARD_SIZE), comp("Image", sprite="panel", color=[0.06, 0.08, 0.16, 0.9],
                                                                   raycastTarget=False)], [
        obj("Picture", [centered((-w // 2 + 12 + pic // 2, 0), (pic, pic)),
                        comp("Image", sprite="", color=[0.58, 0.74, 0.90, 1], raycastTarget=False),
                        comp("UnitPicture", yaw=35, pitch=12)]),
        label("Badge", "NEW ENEMY", (text_x, 96), (text_w, 40), 30, [0.75, 0.82, 1, 1]),
        label("Name", "", (text_x, 40), (text_w, 70), 58, CARD_GOLD),
        label("Tip", "", (text_x, -32), (text_w, 50), 36),
        label("Tip2", "", (text_x, -84), (text_w, 50), 36),
    ], active=False)


def loss_tip():
    """The fail screen's tip, under the title: what broke the gate, then what to do next time."""
    return obj("LossTip", [centered((0, 150), (1000, 90)), comp("Image", sprite="panel", color=[0.05, 0.02, 0.03, 0.7],
                                                                raycastTarget=False)], [
        label("Cause", "", (0, 20), (960, 46), 40, [1, 0.78, 0.7, 1]),
        label("Remedy", "", (0, -22), (960, 42), 36),
    ], active=False)


def teaching_objects():
    home, fail = "Canvas/HomePanel/LevelCard/", "Canvas/FailPanel/LossTip/"
    cards = [dict(level=level, unit={"template": kind}, name=ENEMY_CARDS[kind][0], tip=ENEMY_CARDS[kind][1],
                  tip2=ENEMY_CARDS[kind][2]) for level, kind in new_enemy_kinds()]
    shop = ["Canvas/UpgradePanel/" + k["shop"]["entry"] for k in barred_kinds()]
    return obj("Teaching", [
        comp("LevelCards", card="Canvas/HomePanel/LevelCard", picture=home + "Picture", nameText=home + "Name",
             tipText=home + "Tip", tip2Text=home + "Tip2", cards=cards),
        comp("LossTip", plate="Canvas/FailPanel/LossTip", causeText=fail + "Cause", remedyText=fail + "Remedy",
             shop=shop, bosses=[{"template": b} for b in BOSSES]),
        comp("WallsPulse", button="Canvas/ActionButtonsPanel/ObstacleButton",
             gameplayPanel="Canvas/GameplayPanel", levels=walls_levels()),
    ])


def teaching(canvas_obj):
    """Adds the teaching objects to the canvas: the card to the home panel, the tip to the fail
    panel (after what is there, so the title stays the panel's first label), the components last."""
    panels = {c["name"]: c for c in canvas_obj["children"]}
    panels["HomePanel"]["children"].append(level_card())
    panels["FailPanel"]["children"].append(loss_tip())
    canvas_obj["children"].append(teaching_objects())
    return canvas_obj


def battle_scene():
    objects = [
        obj("EventSystem", [comp("EventSystem")]),
        obj("Main Camera", [comp("Camera", fieldOfView=60)], tag="MainCamera", position=camera_mark(LEVELS[0]["army"])[0],
            rotation=camera_mark(LEVELS[0]["army"])[1]),
        obj("PlayerRig", position=[0, 0, -14]),
        canvas(),
        # The screen panels come before the level rotation, so the completion report names the
        # level that was just won before the counter moves on.
        obj("UIManager", [comp("UIManager", homePanel="Canvas/HomePanel", gamplayPanel="Canvas/GameplayPanel",
                                competePanel="Canvas/CompletePanel", levelFailPanel="Canvas/FailPanel",
                                levelNoText="Canvas/GameplayPanel/LevelLabel")]),
        obj("GameController", [comp("GameController")]),
        obj("Analytics", [comp("AnalyticsBootstrap")]),
        obj("GameManager", [comp("GameManager", UpgradePanel="Canvas/UpgradePanel", CashPanel="Canvas/CashPanel",
                                 ActionButtonsPanel="Canvas/ActionButtonsPanel",
                                 PlayerCash="Canvas/CashPanel/PlayerCash",
                                 ActionButtons=["Canvas/ActionButtonsPanel/" + k["control"] for k in barred_kinds()],
                                 **{k["control"]: "Canvas/ActionButtonsPanel/" + k["control"] for k in barred_kinds()},
                                 SpawnParticle={"template": "SpawnEffect"},
                                 DeathParticle={"template": "DeathEffect"},
                                 EnemyHitParticleParticle={"template": "HitEffect"},
                                 **{name: {"template": name} for name in template_names()})]),
        obj("Placement", [comp("CubeController", areaMask=["Force", "Obstacle"], hurdleGap=1.1, PlayerGap=1.2),
                          comp("HurdlesManager", HurdlesPrefabContainer=[{"template": "Hurdle_L%d" % i}
                                                                          for i in range(1, 7)])]),
        obj("Force", tag="Force"),
    ]
    levels = [level_root(i, lv) for i, lv in enumerate(LEVELS)]
    objects += levels
    objects.append(obj("LevelManager", [comp("LevelManager", player="PlayerRig", camera="Main Camera", levels=[
        {"levelData": lv["name"], "playerSpawn": lv["name"] + "/PlayerSpawn", "cameraPosition": lv["name"] + "/CameraMark"}
        for lv in LEVELS])]))
    return {"templates": ["templates/troops.json", "templates/enemies.json", "templates/projectiles.json",
                          "templates/hurdles.json", "templates/effects.json"],
            "objects": objects}


def write_all(root):
    """Writes every file of the content under `root`; returns their paths relative to it."""
    written = []

    def write(path, data):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
        written.append(path)

    enemies = enemy_templates()
    write("templates/troops.json", {"templates": player_templates()})
    write("templates/enemies.json", {"templates": enemies + boss_templates()})
    write("templates/projectiles.json", {"templates": projectile_templates()})
    write("templates/hurdles.json", {"templates": hurdle_templates()})
    write("templates/effects.json", {"templates": effect_templates()})
    for name, c in animators().items():
        write("animators/%s.json" % name, c)
    write("scenes/Battle.json", battle_scene())
    write("sides.json", {"troop": BLUE, "troopDark": BLUE_DARK, "enemy": ORANGE, "enemyDark": ORANGE_DARK})
    return written


if __name__ == "__main__":
    sys.exit(run("Writes the battle scene, its templates and animation controllers under assets/.", write_all, ROOT))
