#pragma once

#include "base/result.h"
#include "vault/connection.h"

namespace mirvak {

// A write transaction on a connection: what runs between begin() and commit() takes effect
// together or not at all. Going out of scope without a commit rolls everything back.
// REQUIRES: the connection neither moves nor closes while the transaction lives.
//
//   auto transaction = Transaction::begin(connection);
//   if (!transaction) return transaction.error();
//   ... statements; a failure returns, and the transaction rolls back ...
//   return transaction->commit();
class Transaction {
 public:
  // Starts the transaction, taking the write lock at once. Fails when one is already open.
  static Result<Transaction> begin(Connection& connection);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Makes the changes durable. On failure they are rolled back.
  Result<void> commit();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  void roll_back();

  Connection* connection_;  // null once committed or rolled back
};

}  // namespace mirvak
