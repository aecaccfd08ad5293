import type { HTMLAttributes } from "react";

export interface CardProps extends HTMLAttributes<HTMLDivElement> {
  tone?: "surface" | "local" | "cloud";
}

export function Card({ tone = "surface", className, ...rest }: CardProps) {
  const classes = `card card-${tone}${className ? ` ${className}` : ""}`;
  return <div {...rest} className={classes} data-tone={tone} />;
}
