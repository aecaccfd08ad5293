export { errorText } from "./errorText";
export { titleFromFirstLine, NEW_CONVERSATION_TITLE } from "./titleFromFirstLine";
export { relativeTimeLabel } from "./relativeTimeLabel";
export { upperTr, formatCount, formatFileSize } from "./turkish";
