/*
 * Builds each completed order's CSV line from the customer's, seat's and attack components and
 * writes it through a LineWriter. open creates the file and close ends it. open must run before
 * writeCompletion, since the unopened writer drops every line.
 */
#include "game/OrderStatistics.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "engine/core/Logger.h"
#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/SeatComponent.h"

namespace {

// "%f" gives six decimals, so 7.75 becomes "7.750000"; snprintf truncates any longer text to the
// buffer.
std::string fixedSix(double seconds) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", seconds);
    return text;
}

}  // namespace

std::string orderStatisticsLine(std::int32_t wave, std::int32_t customerNumber, const std::string& seatNumber,
                                std::int32_t projectilesThrown, float orderStart, double orderEnd) {
    // Widened before subtracting so the wait is worked out in double. An order start of 12.5 and
    // an end of 20.25 give 7.75.
    const double start = orderStart;
    return std::to_string(wave) + "," + std::to_string(customerNumber) + "," + seatNumber + "," +
           std::to_string(projectilesThrown) + "," + fixedSix(start) + "," + fixedSix(orderEnd) + "," +
           fixedSix(orderEnd - start) + "\n";
}

OrderStatistics::OrderStatistics(std::shared_ptr<Core::EntityManager> entities) : m_entities(std::move(entities)) {}

void OrderStatistics::open() {
    // A second phase 0 must not write a second header.
    if (!m_writer.fileName().empty()) return;
    m_writer.open(fileName);
    m_writer.writeLine(std::string(header) + "\n");
}

void OrderStatistics::writeCompletion(Core::EntityId customer, std::int32_t wave, double now) {
    // The customer is the only required component; the seat and attack lookups below only fill in
    // fields.
    const std::optional<CustomerComponent*> found = m_entities->getTable<CustomerComponent>()->get(customer);
    if (!found) {
        logWarn.log("No order statistics for entity ", customer, ": it is not a customer");
        return;
    }
    const CustomerComponent& completed = **found;
    std::string seatNumber;
    // Looked up on the entity the customer's seat field names, not on the customer. Without a
    // SeatComponent there, the field stays empty.
    if (const std::optional<SeatComponent*> seat = m_entities->getTable<SeatComponent>()->get(completed.seat)) {
        seatNumber = std::to_string((*seat)->number);
    }
    std::int32_t thrown = 0;
    // Zero when the customer has no AttackComponent.
    if (const std::optional<AttackComponent*> attack = m_entities->getTable<AttackComponent>()->get(customer)) {
        thrown = (*attack)->projectilesThrown;
    }
    m_writer.writeLine(orderStatisticsLine(wave, completed.number, seatNumber, thrown, completed.orderStart, now));
}

// Does nothing when open never ran, since the writer's name is still empty.
void OrderStatistics::close() { m_writer.close(); }
