#include "vault/transaction.h"

#include <utility>

namespace mirvak {

Result<Transaction> Transaction::begin(Connection& connection) {
  if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun) return begun.error();
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

Transaction::~Transaction() { roll_back(); }

void Transaction::roll_back() {
  Connection* connection = std::exchange(connection_, nullptr);
  // SQLite ends the transaction itself after some failures (a full disk, an I/O error); there
  // is nothing left to roll back then. A failing rollback has no better answer than the error
  // that led here, which the caller is already returning.
  if (connection != nullptr && connection->in_transaction()) {
    [[maybe_unused]] auto rolled_back = connection->execute("ROLLBACK");
  }
}

Result<void> Transaction::commit() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (connection == nullptr) return AppError::database("no transaction to commit");
  auto committed = connection->execute("COMMIT");
  if (!committed && connection->in_transaction()) {
    [[maybe_unused]] auto rolled_back = connection->execute("ROLLBACK");
  }
  return committed;
}

}  // namespace mirvak
