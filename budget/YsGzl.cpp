// Workload items: quantifying, the three changes, the forms and listings of
// the workload work area and the quick entry.
#include "budget/YsGzl.h"

#include "budget/ParamForm.h"
#include "budget/YsFy.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// Stored in DEBH by buildQuantifiedWorkload when the quantified definition carries no quota
// number, so that row never gets a blank DEBH.
constexpr const char* kNoQuotaNumber = "无定额";

// Typed workloads must be numbers; an empty field counts as 0.
bool amountsAreNumbers(const FieldMap& form) {
  // Only these three typed workload fields are checked. A blank or whitespace-only field passes
  // and "1.5" passes, while "abc" in any one of them refuses the whole form.
  for (const char* field : {"DE_GZL", "GZL_TZ", "GZL_XS"}) {
    std::string text = valueOf(form, field);
    if (!trim(text).empty() && !Decimal::parse(text)) return false;
  }
  return true;
}

// Strips exactly one leading comma: ",3,4" becomes "3,4", ",,3" becomes ",3", and text without a
// leading comma is returned unchanged.
std::string withoutLeadingComma(const std::string& text) { return startsWith(text, ",") ? text.substr(1) : text; }

}  // namespace

// budget_ and quota_ are held as references, so both connections must outlive this object.
YsGzl::YsGzl(SQLTools& quota, SQLTools& budget)
    : budget_(budget), quota_(quota), items_(kWorkloadItems, quota, budget), workflow_(quota, budget) {}

PricedItem YsGzl::quantifyItem(const FieldMap& form, const ItemKey& line, const std::string& gzl1) {
  return items_.evaluate(workflow_, form, line, gzl1);
}

// Normalises the parameter fields, derives YS_GZL, then appends the ledger statements, the row
// insert and an optional register update, in that order. As written it returns true on every path.
bool YsGzl::buildWorkloadRowStatements(FieldMap& form, TextList& statements) {
  form["GZLCS"] = withoutLeadingComma(valueOf(form, "GZLCS"));
  form["GCCS"] = withoutLeadingComma(valueOf(form, "GCCS"));
  // YS_GZL is set before the insert statement is built from form, so the insert carries the
  // derived amount.
  form["YS_GZL"] = items_.derivedAmount(form);
  ItemKey key = ItemKey::fromForm(form);
  TextList ledger = items_.ledgerStatements(form);
  statements.insert(statements.end(), ledger.begin(), ledger.end());
  // TREE_TYPE comes from the item code and must be set before insertStatement reads the form.
  form["TREE_TYPE"] = items_.treeType(key.gcdm);
  statements.push_back(items_.insertStatement(form));
  // The register update is appended only when the book returns one for this key.
  if (std::optional<std::string> update = items_.registerUpdate(key)) statements.push_back(*update);
  return true;
}

bool YsGzl::insert(FieldMap form, TextList statements) {
  ItemKey key = ItemKey::fromForm(form);
  // A revision that is not whole, or a typed workload that does not parse, is refused before any
  // statement runs, including the caller's.
  if (!isWholeRevision(key.yscs) || !amountsAreNumbers(form)) return false;
  if (!buildWorkloadRowStatements(form, statements)) return false;
  bool stored = budget_.executeBatch(statements);
  // The rate fees are recomputed whether or not the batch stored. The class is looked up after the
  // batch has run.
  recomputeRateFees(key, classOf(key));
  return stored;
}

bool YsGzl::update(FieldMap form) {
  ItemKey key = ItemKey::fromForm(form);
  if (!isWholeRevision(key.yscs) || !amountsAreNumbers(form)) return false;
  // The class is read before the removal runs, so a stored row can still supply it for an item
  // outside the tree.
  std::string gzl1 = classOf(key);
  // The removal statements lead the batch, so the rebuilt insert replaces the stored row and its
  // booked workloads in one run.
  TextList statements = removalStatements(key);
  if (!buildWorkloadRowStatements(form, statements)) return false;
  bool stored = budget_.executeBatch(statements);
  recomputeRateFees(key, gzl1);
  return stored;
}

bool YsGzl::del(const FieldMap& form) {
  ItemKey key = ItemKey::fromForm(form);
  if (!isWholeRevision(key.yscs)) return false;
  // The class is read before the row goes, for an item outside the tree.
  std::string gzl1 = classOf(key);
  bool removed = budget_.executeBatch(removalStatements(key));
  recomputeRateFees(key, gzl1);
  return removed;
}

std::string YsGzl::classOf(const ItemKey& key) {
  // The first level of the item's tree path is used. Only when it trims to blank is the stored row
  // consulted.
  std::string gzl1 = items_.levels(key.gcdm).front();
  if (trim(gzl1).empty())
    gzl1 = budget_.getValue("select gzl1 from B_YS_GZLB" + key.budgetWhere() + " and gcdm=" + sqlQuote(key.gcdm));
  return gzl1;
}

// Rate fees multiply or divide by the workloads of their class: a changed
// workload changes them at once.
void YsGzl::recomputeRateFees(const ItemKey& key, const std::string& gzl1) {
  // A fresh YsFy is built on the same two connections for each recomputation.
  YsFy(quota_, budget_).recomputeClass(key.ysnf, key.yslb, key.ysmc, gzl1);
}

StoredWorkload YsGzl::storedItem(const ItemKey& key) {
  TextList r = budget_.getFirstRow("select GZL_DW,DEBH,GZLCS,GCCS,JSGS,DE_GZL,GZL_TZ,GZL_XS,BZ from B_YS_GZLB" +
                                   key.where());
  // resize pads a short or empty result with empty strings, so a revision that is not stored
  // yields an all-empty StoredWorkload.
  r.resize(9);
  return {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]};
}

std::string YsGzl::getLeafList(const FieldMap& session) { return items_.leafList(session); }

std::string YsGzl::getInsParams(const std::string& code, const std::string& gzl1, const std::string& ysmc,
                                const std::string& yslb, const std::string& ysnf) {
  return parameterForm(items_, workflow_, budget_, {code, gzl1, ysmc, yslb, ysnf}, std::nullopt);
}

std::string YsGzl::getUpdParams(const std::string& revisionAndClass) {
  // Expects the five key fields in ItemKey order, then the class. For example, "a|b" gives ysnf
  // "a", yslb "b", and empty gcdm, ysmc, yscs and class; parts past the sixth are dropped.
  TextList parts = split(revisionAndClass, '|');
  parts.resize(6);
  ItemKey key{parts[0], parts[1], parts[2], parts[3], parts[4]};
  return parameterForm(items_, workflow_, budget_, {key.gcdm, parts[5], key.ysmc, key.yslb, key.ysnf},
                       items_.storedParams(key));
}

std::string YsGzl::getInsMenu(const FieldMap& form, const FieldMap& session) {
  // The revision starts empty and is replaced by nextRevision before the heading and
  // quantification use the key.
  ItemKey key{valueOf(session, "YSNF"), valueOf(session, "YSLB"), valueOf(session, "YSMC"), valueOf(session, "GCDM"),
              ""};
  key.yscs = items_.nextRevision(key.ysnf, key.yslb, key.ysmc, key.gcdm);
  return renderWorkloadInsMenu(items_.heading(key), quantifyItem(form, key, valueOf(session, "GZL1")));
}

std::string YsGzl::getUpdMenu(const FieldMap& form, const FieldMap& session) {
  ItemKey key = ItemKey::fromRevision(valueOf(session, "YSCS2"));
  PricedItem quantified = quantifyItem(form, key, valueOf(session, "GZL1"));
  // The page shows the fresh quantification beside the stored fields of the same revision.
  return renderWorkloadUpdMenu(items_.heading(key), quantified, storedItem(key));
}

std::string YsGzl::getInsMenu3(const std::string& code, const std::string& ysmc, const std::string& yslb,
                               const std::string& ysnf) {
  return renderWorkloadInsMenu3(items_.heading({ysnf, yslb, ysmc, code, items_.nextRevision(ysnf, yslb, ysmc, code)}));
}

std::string YsGzl::getUpdMenu3(const std::string& revision) {
  ItemKey key = ItemKey::fromRevision(revision);
  return renderWorkloadUpdMenu3(items_.heading(key), storedItem(key));
}

std::string YsGzl::selectRow(const std::string& yscs, const std::string& gcdm, const std::string& ysmc,
                             const std::string& yslb, const std::string& ysnf) {
  // The loose arguments are reordered into ItemKey's order: year, category, name, code, revision.
  return items_.recordView({ysnf, yslb, ysmc, gcdm, yscs});
}

std::string YsGzl::select(const FieldMap& form, std::string& sql) { return items_.listing(form, sql); }

bool YsGzl::storeQuick(FieldMap& form, const Decimal& amount, const std::string& code, const std::string& yslb,
                       const std::string& ysmc, const std::string& ysnf, TextList statements, std::string& message) {
  // The key passed here has an empty revision. Storing then goes through insert, so its
  // whole-revision and number checks apply.
  items_.fillAmount(form, amount, {ysnf, yslb, ysmc, code, ""});
  if (!insert(form, std::move(statements))) {
    message = kFeeStoreFailed;
    return false;
  }
  message = kFeeStored + items_.formatAmount(amount);
  return true;
}

bool YsGzl::countGzl(FieldMap form, const std::string& revision, const std::string& gzl1, const std::string& code,
                     const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                     std::string& message) {
  // The revision comes from quickRevision. On refusal, message already holds the reason and
  // nothing runs.
  ItemKey line{ysnf, yslb, ysmc, code, items_.quickRevision(form, revision, code, yslb, ysmc, ysnf)};
  if (!buildQuantifiedWorkload(std::move(form), line, gzl1, statements, message)) return false;
  bool stored = budget_.executeBatch(statements);
  // The fees are recomputed even when the batch failed, which then only changes message.
  recomputeRateFees(line, classOf(line));
  if (!stored) message = kFeeStoreFailed;
  return stored;
}

bool YsGzl::buildQuantifiedWorkload(FieldMap form, const ItemKey& line, const std::string& gzl1, TextList& statements,
                                    std::string& message) {
  // YSCS is set first, so the levels and the quantification see the revision being stored.
  form["YSCS"] = line.yscs;
  items_.fillLevels(form, line.gcdm);
  PricedItem quantified = quantifyItem(form, line, gzl1);
  if (quantified.status != PriceStatus::Priced) {
    // A non-numeric price with no engine message shows the raw price text: priceText "x" gives
    // kWorkloadError + "x!". Every other failure shows errorText().
    bool plainText = quantified.status == PriceStatus::PriceNotANumber && quantified.engineMessage.empty();
    message = kWorkloadError + (plainText ? quantified.priceText + "!" : quantified.errorText());
    return false;
  }
  // The quantification's unit, quota number, parameters and formula overwrite the form, so the
  // stored row records how its amount was reached.
  form["GZL_DW"] = quantified.quotaUnit;
  form["DEBH"] = quantified.quotaNumber.empty() ? kNoQuotaNumber : quantified.quotaNumber;
  form["GZLCS"] = quantified.gzlcs;
  form["GCCS"] = quantified.engineeringParams;
  form["JSGS"] = quantified.formulaDescription;
  // A zero workload is refused after these fields are set, but nothing is appended.
  if (quantified.amount.isZero()) {
    message = kNoQuota;
    return false;
  }
  items_.fillAmount(form, quantified.amount, line);
  // Row statements collect locally and join statements only when complete, so any refusal leaves
  // statements untouched.
  TextList rowStatements;
  if (!isWholeRevision(line.yscs) || !buildWorkloadRowStatements(form, rowStatements)) {
    message = kFeeStoreFailed;
    return false;
  }
  statements.insert(statements.end(), rowStatements.begin(), rowStatements.end());
  message = kFeeStored + format4(quantified.amount);
  return true;
}

bool YsGzl::countGzl3(FieldMap form, const std::string& revision, const std::string&, const std::string& code,
                      const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                      std::string& message) {
  form["YSCS"] = items_.quickRevision(form, revision, code, yslb, ysmc, ysnf);
  items_.fillLevels(form, code);
  std::string typed = valueOf(form, "MYINPUT");
  // MYINPUT must parse as a Decimal; otherwise the typed text is echoed in the message.
  std::optional<Decimal> amount = Decimal::parse(typed);
  if (!amount) {
    message = kWorkloadError + typed + "!";
    return false;
  }
  // The definition fields are cleared because a hand-typed amount has no quota, unit or formula
  // behind it.
  form["GZL_DW"] = form["DEBH"] = form["GZLCS"] = form["GCCS"] = form["JSGS"] = "";
  if (amount->isZero()) {
    message = kZeroWorkload;
    return false;
  }
  return storeQuick(form, *amount, code, yslb, ysmc, ysnf, std::move(statements), message);
}

bool YsGzl::addWorkloadFromValues(const FieldMap& values, const std::string& code, const std::string& yslb,
                                  const std::string& ysmc, const std::string& ysnf, TextList statements,
                                  std::string& message) {
  // Each row of ready values is stored as the revision nextRevision gives.
  ItemKey line{ysnf, yslb, ysmc, code, items_.nextRevision(ysnf, yslb, ysmc, code)};
  if (!buildWorkloadFromValues(values, line, statements, message)) return false;
  bool stored = budget_.executeBatch(statements);
  recomputeRateFees(line, classOf(line));
  if (!stored) message = kFeeStoreFailed;
  return stored;
}

bool YsGzl::buildWorkloadFromValues(const FieldMap& values, const ItemKey& line, TextList& statements,
                                    std::string& message) {
  // valuesRow yields both the form to store and its amount. A zero amount is refused before
  // anything is appended.
  ValuesRow row = items_.valuesRow(values, line);
  if (row.amount.isZero()) {
    message = kZeroWorkload;
    return false;
  }
  TextList rowStatements;
  // The entered workload is recorded ahead of the row's own statements in the same local list.
  items_.recordInput(line, row.form["GZL1"], valueOf(values, "GZL_MC"), valueOf(values, "GZL"), rowStatements);
  if (!isWholeRevision(line.yscs) || !buildWorkloadRowStatements(row.form, rowStatements)) {
    message = kFeeStoreFailed;
    return false;
  }
  statements.insert(statements.end(), rowStatements.begin(), rowStatements.end());
  message = kFeeStored + format4(row.amount);
  return true;
}

TextList YsGzl::removalStatements(const ItemKey& key) {
  // Both the item row and its workload bookings for this revision are removed, item row first.
  return {"delete from B_YS_GZLB" + key.where(), "delete from B_GZL" + key.where()};
}

}  // namespace qw
