// Turkish-aware text forms. Upper case always by Turkish rules: plain toUpperCase turns
// "kişi" into "KIŞI".

export const upperTr = (text: string) => text.toLocaleUpperCase("tr-TR");
/** Lower case by Turkish rules: "I" becomes "ı", "İ" becomes "i". */
export const lowerTr = (text: string) => text.toLocaleLowerCase("tr-TR");

const grouped = new Intl.NumberFormat("tr-TR");
const oneFraction = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 1 });

/** A whole number with Turkish digit grouping: 12508 gives "12.508". */
export const formatCount = (value: number) => grouped.format(value);

const MIB = 1_048_576;
const KIB = 1_024;

/** A file size: "1,5 MB" from one mebibyte on, else whole kibibytes, at least "1 KB". */
export function formatFileSize(bytes: number): string {
  if (bytes >= MIB) return `${oneFraction.format(bytes / MIB)} MB`;
  return `${Math.max(1, Math.round(bytes / KIB))} KB`;
}
