// Fee items: quick entry, one call from the parameter form (or a typed
// amount, or ready values) to the stored item.
#include "budget/YsFy.h"
#include "store/TextTools.h"

namespace qw {

bool YsFy::storeQuick(FieldMap& form, const Decimal& amount, const std::string& code, const std::string& yslb,
                      const std::string& ysmc, const std::string& ysnf, TextList statements, std::string& message) {
  // The key's revision is left empty here; insert reads the revision already placed in YSCS.
  items_.fillAmount(form, amount, {ysnf, yslb, ysmc, code, ""});
  // insert runs the caller's statements first and recomputes the class's rate fees itself.
  if (!insert(form, std::move(statements))) {
    message = kFeeStoreFailed;
    return false;
  }
  message = kFeeStored + items_.formatAmount(amount);
  return true;
}

bool YsFy::countFy(FieldMap form, const std::string& revision, const std::string& gc1, const std::string& code,
                   const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                   std::string& message) {
  ItemKey line{ysnf, yslb, ysmc, code, items_.quickRevision(form, revision, code, yslb, ysmc, ysnf)};
  // Nothing runs when pricing or building fails, because buildPricedFee appends nothing then.
  if (!buildPricedFee(std::move(form), line, gc1, statements, message)) return false;
  bool stored = budget_.executeBatch(statements);
  // Rate fees are recomputed even after a failed store, and the message is replaced only on
  // failure.
  recomputeRateFees(ysnf, yslb, ysmc, code);
  if (!stored) message = kFeeStoreFailed;
  return stored;
}

bool YsFy::buildPricedFee(FieldMap form, const ItemKey& line, const std::string& gc1, TextList& statements,
                          std::string& message) {
  form["YSCS"] = line.yscs;
  // YSCS and the levels must be in the form before pricing, which reads them.
  items_.fillLevels(form, line.gcdm);
  PricedItem priced = priceItem(form, line, gc1);
  if (priced.status != PriceStatus::Priced) {
    // A price that is not a number is shown as its raw text when the engine gave no message; every
    // other refusal uses errorText.
    bool plainText = priced.status == PriceStatus::PriceNotANumber && priced.engineMessage.empty();
    message = kPriceError + (plainText ? priced.priceText + "!" : priced.errorText());
    return false;
  }
  form["DJ"] = priced.priceText;
  form["DJDW"] = priced.quotaUnit;
  form["DEBH"] = priced.quotaNumber;
  form["LB6"] = priced.winter;
  form["LB7"] = priced.night;
  form["LB8"] = priced.interference;
  form["GZLCS"] = priced.gzlcs;
  form["GCCS"] = priced.engineeringParams;
  form["JSGS"] = priced.formulaDescription;
  // The priced fields are already in the form, but a zero amount is refused as having no quota.
  if (priced.amount.isZero()) {
    message = kNoQuota;
    return false;
  }
  items_.fillAmount(form, priced.amount, line);
  // Row statements are built apart and appended only on success, so a refused run leaves
  // statements as it was.
  TextList rowStatements;
  if (!isWholeRevision(line.yscs) || !buildFeeRowStatements(form, rowStatements)) {
    message = kFeeStoreFailed;
    return false;
  }
  statements.insert(statements.end(), rowStatements.begin(), rowStatements.end());
  message = kFeeStored + format2(priced.amount);
  return true;
}

bool YsFy::countFy3(FieldMap form, const std::string& revision, const std::string&, const std::string& code,
                    const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                    std::string& message) {
  // The typed amount path needs no pricing: DJ is the typed text and the quota columns are
  // cleared.
  form["YSCS"] = items_.quickRevision(form, revision, code, yslb, ysmc, ysnf);
  items_.fillLevels(form, code);
  std::string typed = valueOf(form, "MYINPUT");
  std::optional<Decimal> amount = Decimal::parse(typed);
  if (!amount) {
    message = kPriceError + typed + "!";
    return false;
  }
  form["DJ"] = typed;
  form["DJDW"] = form["DEBH"] = form["GZLCS"] = form["GCCS"] = form["JSGS"] = "";
  // A typed zero is refused, so no zero fee is stored.
  if (amount->isZero()) {
    message = kZeroFee;
    return false;
  }
  return storeQuick(form, *amount, code, yslb, ysmc, ysnf, std::move(statements), message);
}

bool YsFy::addFeeFromValues(const FieldMap& values, const std::string& code, const std::string& yslb,
                            const std::string& ysmc, const std::string& ysnf, TextList statements,
                            std::string& message) {
  // Ready values always take the next free revision of the code.
  ItemKey line{ysnf, yslb, ysmc, code, items_.nextRevision(ysnf, yslb, ysmc, code)};
  if (!buildFeeFromValues(values, line, statements, message)) return false;
  bool stored = budget_.executeBatch(statements);
  recomputeRateFees(ysnf, yslb, ysmc, code);
  if (!stored) message = kFeeStoreFailed;
  return stored;
}

bool YsFy::buildFeeFromValues(const FieldMap& values, const ItemKey& line, TextList& statements,
                              std::string& message) {
  ValuesRow row = items_.valuesRow(values, line);
  if (row.amount.isZero()) {
    message = kZeroFee;
    return false;
  }
  TextList rowStatements;
  // The workload recording goes before the row's statements in the same list, so it is dropped
  // with them when the row is refused.
  items_.recordInput(line, row.form["GC1"], valueOf(values, "GZL_MC"), valueOf(values, "GZL"), rowStatements);
  if (!isWholeRevision(line.yscs) || !buildFeeRowStatements(row.form, rowStatements)) {
    message = kFeeStoreFailed;
    return false;
  }
  // Appended only after both checks pass, so one batch can hold many rows and is run by the
  // caller.
  statements.insert(statements.end(), rowStatements.begin(), rowStatements.end());
  message = kFeeStored + format2(row.amount);
  return true;
}

}  // namespace qw
