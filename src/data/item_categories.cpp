/*
 * Fills category descriptors with their defaults. init_item_category resets one descriptor and
 * looks its number up in a constant table of titles and maximum lengths. Number 24 is built from
 * the district city name, and any number not in the table gets the generic titles.
 * init_item_categories applies this to every slot of the table except 0 and 9, which stay
 * default-constructed.
 */
#include "data/item_categories.h"

#include "data/data_module.h"
#include "data/db_helpers.h"

namespace quorvic {

namespace {

// One row of defaults for each category number. The lookup is a linear scan that stops at the
// first match, and each number appears at most once. A number absent here (such as 24 or 33) falls
// through to the generic defaults.
struct CategoryDefaults
{
    int number;
    const char *title;
    const char *longTitle;
    int maxLength;
};

// Titles, fuller names and the longest value of each category.
constexpr CategoryDefaults kCategories[] = {
    {1, "상담방식", "상담방식", 10},    {2, "상담구분", "상담구분", 10},   {3, "상담단계", "상담단계", 10},
    {4, "상담주체", "상담주체", 10},    {5, "상담유형", "상담유형", 30},   {6, "상담수준", "상담수준", 10},
    {7, "상담경로", "상담경로", 16},    {8, "통화구분", "통화구분", 8},    {10, "소속 그룹", "소속 그룹명", 16},
    {11, "조합유형", "조합 유형", 20},  {12, "설립구분", "설립구분", 10},  {13, "설립단계", "설립단계", 10},
    {14, "조합업태", "조합업태", 40},   {15, "조합업종", "조합업종", 40},  {16, "강사", "강사", 10},
    {17, "강의 구분", "강의 구분", 10}, {18, "강의 장소", "강의 장소", 20}, {19, "평가자", "평가자", 10},
    {20, "강의 내방", "강의 내방", 10}, {21, "이수구분", "이수 구분", 10}, {22, "추적자", "추적자", 10},
    {23, "추적 구분", "추적 구분", 10}, {25, "방문상담", "방문상담자", 10}, {26, "상담 구분", "상담 구분", 10},
    {27, "자문", "자문", 10},           {28, "자문", "자문", 10},          {29, "자문", "자문", 10},
    {30, "자문", "자문", 10},           {31, "자문", "자문", 10},          {32, "조합구분", "조합 구분", 30},
};

} // namespace

void init_item_category(ItemCategory &descriptor, int number)
{
    // Assigning a fresh ItemCategory first clears any titles left from earlier use. The field
    // assignments after it restate the member initialisers.
    descriptor = ItemCategory();
    descriptor.number = number;
    descriptor.left = -1;
    descriptor.top = -1;
    descriptor.width = 0;
    descriptor.state = -1;
    descriptor.flag = 1;
    // Category 24 has no table row. Its title is the city name joined with a suffix, and its
    // fuller name is that same text.
    if (number == 24) {
        descriptor.title = QString::fromUtf8(kDistrictCityName) + QStringLiteral(" 지역구");
        descriptor.longTitle = descriptor.title;
        descriptor.maxLength = 40;
        return;
    }
    for (const CategoryDefaults &c : kCategories) {
        if (c.number == number) {
            descriptor.title = QString::fromUtf8(c.title);
            descriptor.longTitle = QString::fromUtf8(c.longTitle);
            descriptor.maxLength = c.maxLength;
            return;
        }
    }
    descriptor.title = QStringLiteral("구분");
    descriptor.longTitle = QStringLiteral("구분 항목");
    descriptor.maxLength = 40;
}

void init_item_categories(ItemCategoryTable &table)
{
    // Count is 33, so n runs from 0 to 32. Slots 0 and 9 get a bare descriptor (number 0, empty
    // titles, maxLength 0) rather than the generic titles.
    for (int n = 0; n < ItemCategoryTable::Count; ++n) {
        if (n == 0 || n == 9)
            table.entries[n] = ItemCategory();
        else
            init_item_category(table.entries[n], n);
    }
}

} // namespace quorvic
