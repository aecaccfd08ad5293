export { errorText } from "./errorText";
export { titleFromFirstLine, NEW_CONVERSATION_TITLE } from "./titleFromFirstLine";
export { relativeTimeLabel } from "./relativeTimeLabel";
export { upperTr, lowerTr, formatCount, formatFileSize } from "./turkish";
export { splitByMapping, type TextSegment } from "./splitByMapping";
export { accusativeEnding, percentAccusative } from "./percentAccusative";
