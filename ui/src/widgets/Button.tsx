import type { ButtonHTMLAttributes } from "react";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "cloud" | "danger";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
}

/** The page's button; it never submits a form unless given the type "submit". */
export function Button({ variant = "secondary", type = "button", className, ...rest }: ButtonProps) {
  const classes = `btn btn-${variant}${className ? ` ${className}` : ""}`;
  return <button {...rest} type={type} className={classes} />;
}
