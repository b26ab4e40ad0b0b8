// Option rows 27 to 62: the desert motel, stands and part shops, the gas
// stations as pumps and store, cafes, exploration, the exit sign, home, the
// junk yard and the landmarks. Invariant: companion links name the row
// written right before or after by the counter, never by a number.
#include "game/destination_table/DestTableKit.h"

namespace dest_rows_landmarks {

// Writes 36 option rows as chained setter calls, each chain starting with Row, which takes the
// next index and fills in the base values. The setters then overwrite single columns of that row,
// so whatever a chain leaves out keeps its base value. Rows joined by ExtraNext or ExtraPrevious
// form pairs that must stay adjacent, while other rows are tied to their neighbours only by the
// numbering. The tag strings are stored as text here and become item pools later, in
// DestTable_ShopPools.
constexpr const char* kPartTags = "mechanic,car_part_shop,!non_shop";
constexpr const char* kGasShopTags = "gas_station,!non_shop";
constexpr const char* kCafeTags = "cafe,!non_shop";

}  // namespace dest_rows_landmarks

// Must run between DestTable_WorkToLodging and DestTable_StoryPlaces, since all three share the
// counter in `rows`. A row inserted here moves the index of those after it; the companion links
// follow, because they are computed from the counter.
void DestTable_MotelToLandmarks(COptionRows& rows) {
  using namespace dest_rows_landmarks;
  rows.Row("desert_motel", "sleep", "Hostel")
      .Texts("hostel")
      .Sprite(1456)
      .Light(1455)
      .Icon(4067)
      .Enter(115)
      .HhPos(833)
      .Interact(166);

  // Stands and part shops.
  rows.Row("shop_fruit_stand", "shop", "Fruit Stand")
      .Texts("shop")
      .Sprite(2603)
      .Icon(4065)
      .Shop("market", "fruit,vegetable,!non_shop")
      .HhPos(50)
      .Interact(200);
  // A store without a companion link, unlike the pump and store pairs further down. The
  // gas_station roadside stop therefore names it explicitly next to "gas".
  rows.Row("shop_gas", "shop", "Gas Station Store")
      .Texts("shop")
      .Sprite(193)
      .Icon(4065)
      .Enter(118)
      .Shop("gas_station", kGasShopTags)
      .HhPos(54)
      .Interact(74)
      .Gaps(16, 16);
  // Both gaps are negative here, the only such pair in this function, so code that reads the two
  // gap columns has to accept values below zero.
  rows.Row("car_part_shop", "shop", "Mechanic Store")
      .Texts("part_shop")
      .Sprite(1395)
      .Reflection(1394)
      .Light(1393)
      .Icon(4061)
      .Shop("mechanic", kPartTags)
      .HhPos(313)
      .Interact(126)
      .Gaps(-7, -6);
  rows.Row("car_part_shop_forest", "shop", "Mechanic Store")
      .Texts("part_shop")
      .Sprite(194)
      .Light(195)
      .Icon(4061)
      .Shop("mechanic", kPartTags)
      .HhPos(281)
      .Interact(187);
  rows.Row("car_part_shop_desert", "shop", "Mechanic Store")
      .Texts("part_shop")
      .Sprite(196)
      .Light(197)
      .Icon(4061)
      .Shop("mechanic", kPartTags)
      .HhPos(415)
      .Interact(262);

  // Gas stations: pumps, then their store. The first three pumps bring the
  // store after them; the forest and desert stores bring their pumps.
  rows.Row("gas_town_country_side_stop", "gas", "Gas")
      .Texts("gas")
      .Sprite(198)
      .Light(199)
      .Icon(4046)
      .NoHh()
      .Interact(113)
      .Gaps(16, 0)
      .ExtraNext();
  // Has to be the row directly after its pumps, whose link is their own index plus one: 33 + 1 =
  // 34. The pumps have gaps 16 and 0 and the store 0 and 16, so the extra space lies outside the
  // pair and none between them.
  rows.Row("gas_shop_town_country_side_stop", "shop", "Gas Station Store")
      .Texts("shop")
      .Sprite(200)
      .Light(201)
      .Icon(4065)
      .Enter(118)
      .Shop("gas_station", kGasShopTags)
      .HhPos(227)
      .Interact(126)
      .Gaps(0, 16);
  // Index 35, linking to the store at 36. Destination lists such as rural_2 name only this key.
  rows.Row("gas_town_country", "gas", "Gas")
      .Texts("gas")
      .Sprite(2636)
      .Light(202)
      .Icon(4046)
      .NoHh()
      .Interact(113)
      .Gaps(16, 0)
      .ExtraNext();
  rows.Row("gas_shop_town_country", "shop", "Gas Station Store")
      .Texts("shop")
      .Sprite(203)
      .Light(204)
      .Icon(4065)
      .Enter(118)
      .Shop("gas_station", kGasShopTags)
      .HhPos(65)
      .Interact(126)
      .Gaps(0, 16);
  // These pumps keep the base hitchhiker flag and set a position for it, where the other pumps in
  // this function call NoHh.
  rows.Row("gas_city", "gas", "Gas")
      .Texts("gas")
      .Sprite(1416)
      .Light(1413)
      .Front(1411)
      .Icon(4046)
      .HhPos(36)
      .Interact(113)
      .ExtraNext();
  // The target of the link from gas_city, 37 + 1 = 38, so no row may come between them.
  rows.Row("gas_shop_city", "shop", "Gas Station Store")
      .Texts("shop")
      .Sprite(1415)
      .Light(1412)
      .Icon(4065)
      .Enter(118)
      .Shop("gas_station", kGasShopTags)
      .HhPos(58)
      .Interact(175);
  // Carries no link itself; the store after it points back. A destination that lists only
  // gas_forest would get no store through this row, which is why the forest kinds list
  // gas_shop_forest.
  rows.Row("gas_forest", "gas", "Gas").Texts("gas").Sprite(205).Light(206).Icon(4046).NoHh().Interact(60);
  // Index 40, so ExtraPrevious stores 39, the pumps written just before. Swapping the two rows
  // would make the link point at a different option.
  rows.Row("gas_shop_forest", "shop", "Gas Station Store")
      .Texts("shop")
      .Sprite(207)
      .Light(208)
      .Icon(4065)
      .Enter(118)
      .Shop("gas_station", kGasShopTags)
      .HhPos(264)
      .Interact(131)
      .ExtraPrevious();
  rows.Row("gas_desert", "gas", "Gas").Texts("gas").Sprite(209).Light(210).Icon(4046).NoHh().Interact(60);
  // The same backward pairing as in the forest: this row is 42 and links to the pumps at 41.
  rows.Row("gas_shop_desert", "shop", "Gas Station Store")
      .Texts("shop")
      .Sprite(211)
      .Light(212)
      .Icon(4065)
      .Enter(118)
      .Shop("gas_station", kGasShopTags)
      .HhPos(53)
      .Interact(131)
      .ExtraPrevious();

  // Cafes open the cafe board, whose shop is of the garage kind.
  rows.Row("cafe_town_country", "quest", "Cafe")
      .Texts("cafe")
      .Sprites({1668, 1669, 1670})
      .Icon(4043)
      .Enter(117)
      .Shop("garage", kCafeTags)
      .HhPos(19)
      .Interact(84);
  // With a single sprite only variant 0 is written and the variant count keeps its base value. The
  // town cafe above passes three sprites, so its count is set to 3.
  rows.Row("cafe_city", "quest", "Cafe")
      .Texts("cafe")
      .Sprite(213)
      .Light(214)
      .Reflection(215)
      .Icon(4043)
      .Enter(117)
      .Shop("garage", kCafeTags)
      .HhPos(84)
      .Interact(360);
  rows.Row("cafe_forest", "quest", "Cafe")
      .Texts("cafe")
      .Sprite(216)
      .Light(217)
      .Icon(4043)
      .Enter(117)
      .Shop("garage", kCafeTags)
      .HhPos(102)
      .Interact(190);
  rows.Row("cafe_desert", "quest", "Cafe")
      .Texts("cafe")
      .Sprite(218)
      .Light(219)
      .Icon(4043)
      .Enter(117)
      .Shop("garage", kCafeTags)
      .HhPos(103)
      .Interact(321);

  // Exploration; the back alleys bring the city thrift store.
  rows.Row("explore_forest", "explore", "Forest Trail")
      .Texts("explore")
      .Sprite(220)
      .Icon(4040)
      .NoHh()
      .Interact(16)
      .Gaps(32, 32);
  rows.Row("explore_city", "explore", "Back Alleys")
      .Texts("explore")
      .Sprite(221)
      .Reflection(222)
      .Icon(4040)
      .HhPos(86)
      .Interact(296)
      .ExtraNext();
  // Must stay directly behind explore_city, whose link holds 48 + 1 = 49. Its texts come from
  // "thrift_shop", but its type is "shop", and that type is what gets it an item pool.
  rows.Row("shop_thrift_city", "shop", "Thrift Store")
      .Texts("thrift_shop")
      .Sprite(1426)
      .Light(1424)
      .Reflection(1425)
      .Icon(4064)
      .Enter(117)
      .Shop("thrift", "thrift,!non_shop")
      .HhPos(388)
      .Interact(113);

  // The exit sign keeps the default hitchhiker flag: the street refuses it by key.
  rows.Row("dest_leave", "leave", "Exit Sign").Texts("bar").Sprite(2408).Icon(4040).Interact(48).Gaps(64, 0);
  // Home has the type "shop", so DestTable_ShopPools builds a pool for it from the tag "food"
  // alone, without the "!non_shop" term the other shops here carry.
  rows.Row("player_home", "shop", "Home")
      .Texts("shop")
      .Sprite(179)
      .Icon(4050)
      .Enter(117)
      .Shop("home", "food")
      .HhPos(330)
      .Interact(73)
      .Gaps(16, 16);
  // Has a type of its own and no Shop call, so it gets no item pool although its texts come from
  // the "shop" word.
  rows.Row("junk_yard", "junk_yard", "Junk Yard").Texts("shop").Sprite(223).Icon(4053).HhPos(594).Interact(243);

  // Scenery and landmarks: no enter sound; four carry a world sound.
  rows.Row("camp_fire", "none", "Camp Fire")
      .Texts("shop")
      .Sprite(3816)
      .Light(3815)
      .Rain(3814)
      .Icon(4065)
      .World(107)
      .HhPos(129)
      .Interact(243);
  rows.Row("camping_grounds", "none", "Camping Grounds")
      .Texts("shop")
      .Sprite(224)
      .Icon(4065)
      .World(30)
      .HhPos(607)
      .Interact(243);
  // Reusing the word "shop" costs no further lookup: Texts keeps the resolved pair per word for
  // the whole build and copies it into this row.
  rows.Row("ruins", "none", "Ruins").Texts("shop").Sprite(225).Icon(4065).HhPos(89).Interact(243);
  rows.Row("casino", "casino", "Casino")
      .Texts("culture")
      .Sprite(226)
      .Light(227)
      .Icon(4037)
      .World(31)
      .HhPos(195)
      .Interact(105);
  rows.Row("church", "none", "Church").Texts("culture").Sprite(228).Light(229).Icon(4037).HhPos(254).Interact(105);
  // Shares its texts, icon and both positions with the church row above and differs in key and
  // sprites, so a change of layout usually concerns both.
  rows.Row("church_forest", "none", "Church")
      .Texts("culture")
      .Sprite(230)
      .Light(231)
      .Icon(4037)
      .HhPos(254)
      .Interact(105);
  rows.Row("graveyard", "none", "Graveyard").Texts("shop").Sprite(232).Icon(4065).World(32).HhPos(567).Interact(402);
  rows.Row("grave", "none", "Graveyard").Texts("shop").Sprite(233).Icon(4065).HhPos(5).Interact(16);
  // The introspection column has no named setter, so it is written through Set, which returns the
  // row like the others and keeps the chain going. This is the only row here that fills it.
  rows.Row("light_house", "introspection", "Light House")
      .Texts("culture")
      .Sprite(234)
      .Icon(4037)
      .Set(dn_option_introspection, CValue("light_house"))
      .HhPos(416)
      .Interact(268);
  // The last row of this family, index 62. DestTable_StoryPlaces goes on from the counter, so a
  // row added after this one moves the story rows up by one.
  rows.Row("rehab", "none", "Light House").Texts("shop").Sprite(235).Light(236).Icon(4065).HhPos(450).Interact(249);
}
