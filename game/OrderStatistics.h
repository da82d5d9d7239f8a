// The order statistics file "CustomerOut.csv", in the folder the game works from: made anew
// at every start, a header, then one line per completed order (a customer's second order
// gives a line of its own) with the wave, the customer, its seat, the projectiles it threw
// and its times, and an empty last line once the game ends. Every line is on disk as soon
// as it is written.
//
//   Wave,Customer#,Seat#,Projectiles Thrown,Order start,Order end,Time waited
//   1,4,2,0,12.500000,20.250000,7.750000
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"
#include "game/LineWriter.h"

// One completed order's line, ending in a line feed. The times are total running seconds
// ("%f"); the time waited is worked out in double precision. An unknown seat number leaves
// its field empty.
std::string orderStatisticsLine(std::int32_t wave, std::int32_t customerNumber, const std::string& seatNumber,
                                std::int32_t projectilesThrown, float orderStart, double orderEnd);

class OrderStatistics {
public:
    static constexpr const char* fileName = "CustomerOut.csv";
    static constexpr const char* header = "Wave,Customer#,Seat#,Projectiles Thrown,Order start,Order end,Time waited";

    explicit OrderStatistics(std::shared_ptr<Core::EntityManager> entities);

    // Creates the file and writes the header (phase 0).
    void open();
    // One line for the order the customer has just completed: its number and arrival time
    // (CustomerComponent), its seat's number (the SeatComponent of its seat), the
    // projectiles it threw (AttackComponent, 0 without one), `now` as the order's end.
    // Call it once for each completed order. A customer without a CustomerComponent gives
    // no line, only a warning.
    void writeCompletion(Core::EntityId customer, std::int32_t wave, double now);
    // Ends the file (phase 6).
    void close();

private:
    std::shared_ptr<Core::EntityManager> m_entities;
    LineWriter m_writer;
};
